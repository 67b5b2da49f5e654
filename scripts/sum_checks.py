#!/usr/bin/env python3
"""Sums the checks a test run reported in its log, for scripts/test.sh.

    sum_checks.py LOG [--expect NAME[=COUNT]]...

It reads three kinds of line, and no other:

    checks: NAME PASSED FAILED SKIPPED               a shell test's (checks.sh)
    100% tests passed, 0 tests failed out of 41      CTest's summary, as "ctest"
    [       OK ] Suite.Name (12 ms)                  one GoogleTest test, as "gtest"

and prints the number of checks that passed. It fails, saying why, where
any check failed, where a line begins "checks:" but is not one of ours,
where nothing was counted, or where an expected NAME reported fewer than
COUNT (1 if not given) times: a suite that was renamed or stopped
reporting does not drop out of the total unseen.
"""

import argparse
import collections
import re
import sys

CHECKS = re.compile(r"checks: (\S+) ([0-9]+) ([0-9]+) ([0-9]+)")
CTEST = re.compile(r"[0-9]+% tests passed, ([0-9]+) tests? failed out of ([0-9]+)")
GTEST_OK = re.compile(r"\[       OK \] \S+")
GTEST_FAILED = re.compile(r"\[  FAILED  \] \S+\.\S+ \(")


class Totals:
    def __init__(self):
        self.passed = self.failed = self.skipped = 0
        self.reports = collections.Counter()  # NAME -> lines seen
        self.problems = []

    def add(self, name, passed, failed, skipped=0):
        self.passed += passed
        self.failed += failed
        self.skipped += skipped
        self.reports[name] += 1
        if failed:
            self.problems.append(f"{name}: {failed} failed")

    def read(self, lines):
        for number, line in enumerate(lines, 1):
            line = line.rstrip("\r\n")
            if m := CHECKS.fullmatch(line):
                self.add(m[1], int(m[2]), int(m[3]), int(m[4]))
            elif line.startswith("checks:"):
                self.problems.append(f"line {number} is not 'checks: NAME PASSED FAILED SKIPPED': {line!r}")
            elif m := CTEST.fullmatch(line):
                failed, total = int(m[1]), int(m[2])
                if failed > total:
                    self.problems.append(f"line {number}: more tests failed than ran: {line!r}")
                else:
                    self.add("ctest", total - failed, failed)
            elif GTEST_OK.match(line):
                self.add("gtest", 1, 0)
            elif GTEST_FAILED.match(line):
                self.add("gtest", 0, 1)

    def expect(self, spec):
        name, _, count = spec.partition("=")
        want = int(count) if count else 1
        got = self.reports[name]
        if got < want:
            self.problems.append(
                f"{name} reported no count" if got == 0 else f"{name} reported {got} times, not {want}"
            )


def expectation(spec):
    if not re.fullmatch(r"[^\s=]+(=[1-9][0-9]*)?", spec):
        raise argparse.ArgumentTypeError(f"not NAME or NAME=COUNT: {spec!r}")
    return spec


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("log")
    parser.add_argument("--expect", action="append", default=[], type=expectation, metavar="NAME[=COUNT]")
    args = parser.parse_args(argv)
    totals = Totals()
    try:
        with open(args.log, encoding="utf-8", errors="replace") as log:
            totals.read(log)
    except OSError as e:
        print(f"sum_checks.py: {args.log}: {e.strerror}", file=sys.stderr)
        return 1
    for spec in args.expect:
        totals.expect(spec)
    if not totals.reports:
        totals.problems.append("no test reported a count")
    if totals.problems:
        for problem in totals.problems:
            print(f"sum_checks.py: {problem}", file=sys.stderr)
        return 1
    print(totals.passed)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
