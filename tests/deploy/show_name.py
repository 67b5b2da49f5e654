#!/usr/bin/env python3
"""Prints the computer's name from the program's --show --json output on
standard input.

    velmora-inspector --show FILE --json | show_name.py
"""
import json
import sys


def name(document):
    return json.loads(document)["name"]


def main():
    print(name(sys.stdin.read()))


if __name__ == "__main__":
    main()
