# shellcheck shell=bash
# Sourced by the window smoke test: whether a GoogleTest program's output
# shows a run that tested something. Such a program also exits with 0 when
# it ran no test at all (none linked in, a filter matching none) or skipped
# them, so its status alone does not say so.
#
#   velmora_gtest_passed FILE
#       succeeds, printing the PASSED line, when FILE shows one or more
#       tests run and every one of them passed; otherwise says why and fails

velmora_gtest_passed() {
  local file="$1" ran passed
  # (Wine's console ends the lines with CR LF)
  ran="$(tr -d '\r' <"$file" |
    sed -nE 's/^\[==========\] ([0-9]{1,6}) tests? from [0-9]+ test (suites?|cases?) ran\..*/\1/p' | tail -n 1)"
  passed="$(tr -d '\r' <"$file" | sed -nE 's/^\[  PASSED  \] ([0-9]{1,6}) tests?\.$/\1/p' | tail -n 1)"
  if [ -n "$ran" ] && [ "$ran" -gt 0 ] && [ "$passed" = "$ran" ]; then
    echo "[  PASSED  ] $passed of $ran tests."
  else
    echo "the tests that ran: '${ran:-no count}', passed: '${passed:-no PASSED line}'"
    return 1
  fi
}
