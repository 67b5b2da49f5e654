#!/usr/bin/env python3
"""Checks the fleet report of tests/deploy/fleet_test.sh's run with a host
that never answers: that host failed with the time limit (SECONDS) as its
reason, and the two others came through.

    fleet_silent_check.py REPORT SECONDS
"""
import json
import sys


def check(report, seconds):
    with open(report, encoding="utf-8") as f:
        rows = {r["host"]: r for r in json.load(f)["hosts"]}
    assert set(rows) == {"web-01", "web-02", "silent-10"}, rows
    assert rows["silent-10"]["reason"] == f"Inspect the host: timed out after {seconds} s", rows["silent-10"]
    assert rows["web-01"]["status"] == rows["web-02"]["status"] == "ok", rows


def main(argv):
    if len(argv) != 3:
        sys.exit("usage: fleet_silent_check.py REPORT SECONDS")
    check(argv[1], argv[2])


if __name__ == "__main__":
    main(sys.argv)
