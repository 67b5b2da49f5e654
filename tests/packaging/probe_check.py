#!/usr/bin/env python3
"""Fails unless PROBE, the program's --probe --json output, lists a device.

    probe_check.py PROBE
"""
import json
import sys


def devices(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)["devices"]


def main(argv):
    if len(argv) != 2:
        sys.exit("usage: probe_check.py PROBE")
    if not devices(argv[1]):
        sys.exit(f"{argv[1]}: the probe lists no device")


if __name__ == "__main__":
    main(sys.argv)
