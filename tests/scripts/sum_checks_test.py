#!/usr/bin/env python3
"""scripts/sum_checks.py over small logs, each with the kind of line it tests."""

import os
import re
import subprocess
import sys
import tempfile

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "sum_checks.py")

# A run's log with one line of each kind, and the lines it must not count.
WHOLE_RUN = (
    b"== formatting\n"
    b"format check: passed (120 files)\n"
    b"checks: format-check 1 0 0\n"
    b"100% tests passed, 0 tests failed out of 41\n"
    b"window smoke test: 5 passed, 0 failed\n"
    b"checks: window-smoke-test 5 0 0\n"
    b"checks: sbom-test 0 0 1\n"
    b"[ RUN      ] WindowsBuild.BatchRun\n"
    b"[       OK ] WindowsBuild.BatchRun (812 ms)\n"
    b"[       OK ] WindowsBuild.Show (90 ms)\r\n"
    b"[  PASSED  ] 2 tests.\n"
    b"100% tests passed, 0 tests failed out of 3\r\n"
    b"  checks: indented 9 0 0\n"
    b"ok: checks: quoted 9 0 0\n"
    b"linux tests: 7 passed, 0 skipped\n"
)

# (what, log, arguments, status, stdout, a text stderr must hold)
CASES = [
    ("a whole run", WHOLE_RUN,
     ["--expect", "ctest=2", "--expect", "gtest", "--expect", "window-smoke-test", "--expect", "sbom-test"],
     0, "52\n", ""),
    ("a skipped suite is seen", b"checks: fleet-test 0 0 1\n", ["--expect", "fleet-test"], 0, "0\n", ""),
    ("a suite that printed no count", WHOLE_RUN, ["--expect", "console-test"], 1, "",
     "console-test reported no count"),
    ("fewer CTest summaries than runs", WHOLE_RUN, ["--expect", "ctest=3"], 1, "",
     "ctest reported 2 times, not 3"),
    ("the old summary lines count for nothing", b"linux tests: 7 passed, 0 skipped\n", [], 1, "",
     "no test reported a count"),
    ("an empty log", b"", [], 1, "", "no test reported a count"),
    ("a failed check", b"checks: msi-test 8 1 0\n", [], 1, "", "msi-test: 1 failed"),
    ("a failed CTest test", b"97% tests passed, 1 tests failed out of 41\n", [], 1, "", "ctest: 1 failed"),
    ("a failed GoogleTest test", b"[  FAILED  ] WindowsBuild.Show (90 ms)\n", [], 1, "", "gtest: 1 failed"),
    ("GoogleTest's closing list is not a second failure",
     b"[  FAILED  ] WindowsBuild.Show (90 ms)\n[  FAILED  ] 1 test, listed below:\n[  FAILED  ] WindowsBuild.Show\n",
     [], 1, "", "gtest: 1 failed\n"),
    ("a checks line with a word for a number", b"checks: console-test five 0 0\n", [], 1, "",
     "line 1 is not 'checks: NAME PASSED FAILED SKIPPED'"),
    ("a checks line with a name of two words", b"checks: console test 5 0 0\n", [], 1, "",
     "line 1 is not"),
    ("a checks line with a count missing", b"checks: console-test 5 0\n", [], 1, "", "line 1 is not"),
    ("more failed than ran", b"0% tests passed, 5 tests failed out of 2\n", [], 1, "",
     "more tests failed than ran"),
    ("bytes that are not UTF-8", b"\xff\xfe\nchecks: a 1 0 0\n", [], 0, "1\n", ""),
    ("an expectation that is not NAME=COUNT", b"checks: a 1 0 0\n", ["--expect", "a=0"], 2, "", "not NAME or NAME=COUNT"),
]


def run(log, args):
    with tempfile.NamedTemporaryFile() as f:
        f.write(log)
        f.flush()
        return subprocess.run([sys.executable, SCRIPT, f.name, *args], capture_output=True, text=True, timeout=60)


CHECKS_SH = os.path.join(os.path.dirname(__file__), "..", "support", "checks.sh")

# What checks.sh prints, as sum_checks.py reads it: (what, the test's body,
# its status, the sum's status and stdout).
CHECKS_SH_CASES = [
    ("a test that passed", 'ok; ok "a said check"; ok_count 5 "a runner\'s five"; skip "no tool"; checks_done "a test"',
     0, 0, "7\n"),
    ("a test that failed", 'ok; fail "it broke"; checks_done "a failing test"', 1, 1, ""),
    ("a test that cannot run here", 'checks_skip "a skipped test" "no root"', 77, 0, "0\n"),
]


def checks_sh_cases():
    failed = 0
    for what, body, status, sum_status, stdout in CHECKS_SH_CASES:
        test = subprocess.run(["bash", "-c", f'set -eu; . "{CHECKS_SH}"; {body}'], capture_output=True, timeout=60)
        name = re.search(r'"(a [a-z ]*test)"', body)[1]
        r = run(test.stdout, ["--expect", name.replace(" ", "-")])
        if test.returncode != status or r.returncode != sum_status or r.stdout != stdout:
            failed += 1
            print(f"FAIL: checks.sh, {what}: status {test.returncode}, printed {test.stdout!r}; "
                  f"summed with status {r.returncode}: {r.stdout!r} {r.stderr!r}")
    return failed


def main():
    failed = checks_sh_cases()
    for what, log, args, status, stdout, said in CASES:
        r = run(log, args)
        if r.returncode != status or r.stdout != stdout or said not in r.stderr:
            failed += 1
            print(f"FAIL: {what}: status {r.returncode}, stdout {r.stdout!r}, stderr {r.stderr!r}")
    r = subprocess.run([sys.executable, SCRIPT, "/nonexistent/log"], capture_output=True, text=True, timeout=60)
    if r.returncode != 1 or "/nonexistent/log: No such file or directory" not in r.stderr:
        failed += 1
        print(f"FAIL: a missing log: status {r.returncode}, stderr {r.stderr!r}")
    total = len(CASES) + len(CHECKS_SH_CASES) + 1
    print(f"sum checks test: {total - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
