#!/bin/bash
# Builds the fuzzers with clang and runs each for a bounded time from the seed
# corpus. A crash, a sanitizer report, a hang or a broken property fails the
# run; the failing input is kept under tests/fuzz/regressions/ and from then
# on replayed by the ordinary tests.
#
# Each target runs twice in its time: most of it with inputs of at most
# 8 KiB from the small seeds, for many executions a second; then briefly with
# inputs up to 1 MiB and two large seeds made here (a deep and a wide
# document), so that depth and width faults are within reach. An input that
# takes more than the timeout (quadratic work) or more memory than the RSS
# limit counts as a failure. Each run prints how many inputs it tried, and
# how many a second.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${FUZZ_SECONDS:-60}"
. "$root/scripts/deps.sh"
# shellcheck disable=SC2086
velmora_install $VELMORA_BUILD_PACKAGES $VELMORA_FUZZ_PACKAGES
build="$root/build-fuzz"
(cd "$root" && cmake --preset fuzz >/dev/null && cmake --build --preset fuzz -j"$(nproc)" >/dev/null)
status=0
# fuzz TARGET PHASE SECONDS MAX_LEN DIR...: one run; false when it failed.
fuzz() {
  local target="$1" phase="$2" time="$3" max_len="$4" log
  shift 4
  log="$(mktemp)"
  echo "fuzzing $target ($phase inputs, up to $max_len bytes) for ${time}s"
  if ! "$build/tests/fuzz/${target}_fuzzer" -max_total_time="$time" -timeout=10 \
       -rss_limit_mb=2048 -max_len="$max_len" -print_final_stats=1 \
       -artifact_prefix="$root/tests/fuzz/regressions/$target/" "$@" 2>"$log"; then
    tail -40 "$log"
    echo "fuzzer $target failed; the input is kept in tests/fuzz/regressions/$target/"
    rm -f "$log"
    return 1
  fi
  sed -n 's/^stat::number_of_executed_units: *\([0-9]*\)/\1/p; s/^stat::average_exec_per_sec: *\([0-9]*\)/\1/p' "$log" |
    paste -sd' ' | awk -v t="$target" -v p="$phase" '{print t " (" p "): " $1 " inputs, " $2 " a second"}'
  rm -f "$log"
}
large_seconds=$((seconds / 6 > 5 ? seconds / 6 : 5))
small_seconds=$((seconds - large_seconds > 5 ? seconds - large_seconds : 5))
for target in si_reader configuration text_form; do
  small="$(mktemp -d)" large="$(mktemp -d)"
  cp "$root/tests/fuzz/corpus/$target/"* "$small/"
  fuzz "$target" small "$small_seconds" 8192 "$small" || status=1
  if [ "$target" = si_reader ]; then
    awk 'BEGIN { for (i = 0; i < 150000; i++) printf "{ a;\r\n" }' >"$large/deep.si"
    awk 'BEGIN { for (i = 0; i < 60000; i++) printf "( r%d=%d;\r\n", i, i }' >"$large/wide.si"
  fi
  # (what the small run found goes in as seeds too)
  fuzz "$target" large "$large_seconds" 1048576 "$large" "$small" || status=1
  rm -rf "$small" "$large"
done
exit $status
