#!/bin/bash
# Every command of the inspector, on the largest inputs its command line
# takes, under address-space limits from just above what start-up needs to
# just below what the largest input needs: each run ends with its usual
# status or with status 1 and the out-of-memory message, never by abort.
#
#   memory_limit.sh INSPECTOR MAKE_SEALED_FILE plain|sanitised
#
# Needs HARDWARE_SEAL_KEY (the example key) in the environment. Exits 77
# where it cannot run: a sanitised build (the sanitisers reserve more
# address space than any such limit allows) or no way to set a limit.
set -u

inspector=$1
make_sealed=$2
build=$3
# shellcheck source=tests/support/checks.sh
. "$(dirname "$0")/../../support/checks.sh"

[ "$build" != sanitised ] || checks_skip "memory limit" "a sanitised build cannot run under ulimit -v"
(ulimit -v 1000000) 2>/dev/null || checks_skip "memory limit" "ulimit -v cannot be set here"

# The message as the program holds it (UTF-8); the runs speak UTF-8.
message=$("$make_sealed" --out-of-memory-message)
if [ -z "$message" ]; then
  echo "FAIL: $make_sealed --out-of-memory-message printed no message"
  exit 1
fi
export LC_ALL=C.UTF-8

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=$work/failures
: >"$failures"

# (The runs go in two workers, subshells: a failure is a line of $failures.)
fail() {
  echo "FAIL: $*" | tee -a "$failures"
}

# Runs the inspector under a limit of $1 KiB with the arguments after $2,
# standard error into the file $2; returns the inspector's status.
run_limited() {
  local limit=$1 err=$2
  shift 2
  # (The shell's own word on a run that died goes to /dev/null; the status
  # tells it.)
  {
    (
      ulimit -c 0
      ulimit -v "$limit"
      exec timeout 300 "$inspector" "$@" >/dev/null 2>"$err"
    )
  } 2>/dev/null
}

# --- the inputs: the largest each reader takes ---------------------------
cd "$work" || exit 1
# 16 MiB of ';', which the file doubles by escaping each.
head -c $((16 * 1024 * 1024)) /dev/zero | tr '\0' ';' >description.txt
if ! "$inspector" --name big --description-file description.txt --output batch.si \
    >/dev/null 2>batch.err; then
  echo "FAIL: the batch run of a 16 MiB description failed: $(cat batch.err)"
  exit 1
fi
# About 1.25 million records, near the 33 MiB that --show and --check read.
if ! "$make_sealed" records.si 1250000; then
  echo "FAIL: MakeSealedFile failed"
  exit 1
fi
size=$(stat -c %s records.si)
if [ "$size" -gt $((33 * 1024 * 1024)) ] || [ "$size" -lt $((30 * 1024 * 1024)) ]; then
  echo "FAIL: records.si is $size bytes, not just under 33 MiB"
  exit 1
fi
"$inspector" --show records.si >/dev/null 2>show.err
status=$?
if [ "$status" -ne 0 ]; then
  echo "FAIL: --show of records.si ends with $status: $(cat show.err)"
  exit 1
fi

# --- the range of limits ---------------------------------------------------
# The least limit (KiB) at which --version runs: below it the program cannot
# even load, which no code of its own can help.
low=1024 high=262144
while [ $((high - low)) -gt 64 ]; do
  mid=$(((low + high) / 2))
  if run_limited "$mid" version.err --version; then high=$mid; else low=$mid; fi
done
start=$high
# The least limit at which the largest run (--check --json on the records)
# completes, to one part in 16, halving the ratio between the bounds.
low=$start high=$((4 * 1024 * 1024))
run_limited "$high" need.err --check records.si --json
status=$?
if [ "$status" -ne 3 ]; then
  echo "FAIL: --check --json of records.si ends with $status at $high KiB: $(cat need.err)"
  exit 1
fi
while [ $((high * 16)) -gt $((low * 17)) ]; do
  mid=$(awk -v a="$low" -v b="$high" 'BEGIN { printf "%d", sqrt(a * b) }')
  run_limited "$mid" need.err --check records.si --json
  if [ $? -eq 3 ]; then high=$mid; else low=$mid; fi
done
need=$high
echo "start-up needs $start KiB, --check --json of 1.25 million records $need KiB"

# Eight limits spread geometrically from just above start-up to just below
# need; the first two sit where start-up itself barely fits.
limits=$(awk -v a="$start" -v b="$need" 'BEGIN {
  lo = a * 1.02; hi = b * 0.97
  for (i = 0; i < 8; i++) printf "%d ", lo * exp(log(hi / lo) * i / 7)
}')
echo "limits (KiB): $limits"

# Each case: the statuses it may end with besides 1 (digits), then its
# arguments. Status 2 (not written) from a batch run would blame the disk.
cases=(
  "0|--show records.si"
  "0|--show records.si --json"
  "0|--show batch.si --json"
  "03|--check records.si"
  "03|--check records.si --json"
  "03|--check batch.si"
  "0|--probe"
  "0|--probe --json"
  "0|--name big --description-file description.txt --output out.si"
)

check_case() {
  local limit=$1 allowed=$2 args=$3 err status
  err=$work/err.$limit.${args//[^a-z]/}
  # shellcheck disable=SC2086  # the arguments are words without blanks
  run_limited "$limit" "$err" $args
  status=$?
  if grep -q "terminate called" "$err"; then
    fail "$args at $limit KiB: aborted: $(tail -c 300 "$err")"
  elif [ "$status" -eq 1 ]; then
    grep -qF "$message" "$err" ||
      fail "$args at $limit KiB: status 1 without the out-of-memory message: $(tail -c 300 "$err")"
  elif [ "${#status}" -ne 1 ] || [ "${allowed#*"$status"}" = "$allowed" ]; then
    fail "$args at $limit KiB: status $status: $(tail -c 300 "$err")"
  fi
  rm -f "$err"
}

runs=()
for limit in $limits; do
  for entry in "${cases[@]}"; do runs+=("$limit|$entry"); done
done
# Two at a time, each worker taking every other run.
worker() {
  local i limit allowed args
  for ((i = $1; i < ${#runs[@]}; i += 2)); do
    IFS='|' read -r limit allowed args <<<"${runs[i]}"
    check_case "$limit" "$allowed" "$args"
  done
}
worker 0 &
worker 1 &
wait

failed=$(wc -l <"$failures")
ok_count "$((${#runs[@]} - failed))" "$((${#runs[@]} - failed)) of ${#runs[@]} runs ended cleanly"
checks_done "memory limit"
