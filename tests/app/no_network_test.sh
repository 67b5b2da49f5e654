#!/bin/bash
# The program opens no socket, in any mode of the command line: every mode
# runs under strace, which records each network call of the process and
# its children.
#   no_network_test.sh PROGRAM
set -u
# shellcheck source=tests/support/checks.sh
. "$(dirname "$0")/../support/checks.sh"
program="$1"
command -v strace >/dev/null || checks_skip "no network" "strace is not installed"
# ptrace may be refused here (a container without the capability).
strace -f -o /dev/null true 2>/dev/null || checks_skip "no network" "strace cannot trace here"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HARDWARE_SEAL_KEY=TestKey12345678
# (LeakSanitizer cannot run under ptrace: a sanitizer build leaves it out.)
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
printf 'A description\n' >"$work/description.txt"

# traced NAME ARGS...: runs the program under strace; a check that it ran
# as expected (status 0, or 3 for --check of another machine's file) and
# made no network call.
traced() {
  local name="$1" status calls
  shift
  strace -f -qq -e trace=network -e signal=none -o "$work/$name.trace" "$program" "$@" \
    >"$work/$name.out" 2>"$work/$name.err" </dev/null
  status=$?
  calls="$(grep -cE '^[0-9]+ +[a-z0-9_]+\(' "$work/$name.trace")"
  if [ "$status" -gt 3 ]; then
    fail "$name: the program exited with $status: $(head -c 300 "$work/$name.err")"
  elif [ "$calls" != 0 ]; then
    fail "$name: $calls network calls: $(head -3 "$work/$name.trace" | tr '\n' ' ')"
  else
    ok "$name"
  fi
}

traced help --help
traced version --version
traced probe --probe
traced probe-json --probe --json
traced write --name web-01 --description-file "$work/description.txt" --output "$work/web-01.si"
traced write-stdout --name web-02 --output -
traced show --show "$work/web-01.si"
traced show-json --show "$work/web-01.si" --json
traced check --check "$work/web-01.si"
traced check-json --check "$work/web-01.si" --json
traced refused --show "$work/missing.si"
checks_done "no network"
