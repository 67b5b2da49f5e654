#!/bin/bash
# The window smoke test's reading of the window tests' output, on outputs
# of GoogleTest programs that exit with 0: only a run that tested something,
# and passed all of it, may pass.
#
#   tests/app/win32/gtest_summary_test.sh
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=tests/app/win32/gtest_summary.sh
. "$here/gtest_summary.sh"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
# shellcheck source=tests/support/checks.sh
. "$here/../../support/checks.sh"

ran5='[==========] 5 tests from 1 test suite ran. (812 ms total)'
# whether it passes|what it is|the output (printf %b)
cases=(
  "pass|five tests, all passed, CR LF|Running main() from gtest_main.cc\r\n$ran5\r\n[  PASSED  ] 5 tests.\r\n"
  "pass|one test (an older GoogleTest's wording)|[==========] 1 test from 1 test case ran. (3 ms total)\n[  PASSED  ] 1 test.\n"
  "fail|no test linked in|[==========] Running 0 tests from 0 test suites.\n[==========] 0 tests from 0 test suites ran. (0 ms total)\n[  PASSED  ] 0 tests.\n"
  "fail|nothing at all|"
  "fail|cut off before the summary|[==========] Running 5 tests from 1 test suite.\n[ RUN      ] MainWin32.ControlsWhereTheLayoutPutsThem\n"
  "fail|no PASSED line|$ran5\n"
  "fail|a PASSED line without the count of the run|[  PASSED  ] 5 tests.\n"
  "fail|two of five skipped|$ran5\n[  PASSED  ] 3 tests.\n[  SKIPPED ] 2 tests, listed below:\n"
  "fail|a count no shell number holds|[==========] 99999999999999999999999 tests from 1 test suite ran.\n[  PASSED  ] 99999999999999999999999 tests.\n"
)
for entry in "${cases[@]}"; do
  want="${entry%%|*}" rest="${entry#*|}"
  what="${rest%%|*}" output="${rest#*|}"
  printf '%b' "$output" >"$tmp/output"
  got=pass
  velmora_gtest_passed "$tmp/output" >"$tmp/said" || got=fail
  if [ "$got" = "$want" ]; then
    ok
  else
    fail "$what: should $want, did $got ($(cat "$tmp/said"))"
  fi
done
# A missing output file is no run.
if velmora_gtest_passed "$tmp/none" >/dev/null 2>&1; then
  fail "a missing output passes"
else
  ok
fi

checks_done "gtest summary test"
