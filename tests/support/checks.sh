# shellcheck shell=bash
# Sourced by every shell test; it counts the test's checks:
#   ok [WHAT...]         one check passed (says "ok: WHAT" when told what)
#   ok_count N WHAT...   N checks passed at once: a test runner's count
#   fail WHY...          one check failed: prints FAIL: WHY
#   skip WHY...          one check could not run here: prints "skipped: WHY"
#   checks_done NAME     prints "NAME: P passed, F failed" (", S skipped"
#                        where any were) and the line scripts/test.sh sums,
#                        "checks: NAME P F S" (NAME's spaces made dashes);
#                        fails where any check did
#   checks_skip NAME WHY...
#                        the whole test cannot run here: says why, prints
#                        its lines with one check skipped, exits 77
# A test that stops at its first failure may define its own fail after
# sourcing this; it prints no count then, and its status tells.
passed=0 failed=0 skipped=0
# shellcheck disable=SC2120  # (WHAT is for the tests that say each check)
ok() { passed=$((passed + 1)); [ "$#" = 0 ] || echo "ok: $*"; }
ok_count() { passed=$((passed + $1)); shift; echo "ok: $*"; }
fail() { failed=$((failed + 1)); echo "FAIL: $*"; }
skip() { skipped=$((skipped + 1)); echo "skipped: $*"; }
checks_done() {
  echo "$1: $passed passed, $failed failed$([ "$skipped" = 0 ] || echo ", $skipped skipped")"
  echo "checks: ${1// /-} $passed $failed $skipped"
  [ "$failed" = 0 ]
}
checks_skip() {
  local name="$1"
  shift
  echo "$name skipped: $*"
  skipped=$((skipped + 1))
  checks_done "$name"
  exit 77
}
