# shellcheck shell=bash
# Sourced by the shell tests that count their checks:
#   ok                 one check passed
#   fail WHY...        one check failed: prints FAIL: WHY
#   checks_done NAME   prints "NAME: P passed, F failed"; fails where any did
passed=0 failed=0
ok() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAIL: $*"; }
checks_done() {
  echo "$1: $passed passed, $failed failed"
  [ "$failed" = 0 ]
}
