#!/usr/bin/python3
"""Checks that a marked part of a document is what the build made.

    doc_section.py DOC MARKER MADE

DOC holds the lines "<!-- MARKER begins -->" and "<!-- MARKER ends -->",
each once and in that order; the lines between them must be MADE's bytes
exactly. Where they differ it prints the difference and how to bring the
document up to date, and exits 1. A page stays readable in the repository
while a list that has one source (the exit statuses) cannot drift from it.
"""

import difflib
import sys


class SectionError(Exception):
    pass


def section(text, marker):
    """The text between the marker lines of text, each line with its end."""
    lines = text.splitlines(keepends=True)
    found = {}
    for edge in ("begins", "ends"):
        line = f"<!-- {marker} {edge} -->"
        at = [i for i, l in enumerate(lines) if l.rstrip("\n") == line]
        if len(at) != 1:
            raise SectionError(f"must hold the line '{line}' once, not {len(at)} times")
        found[edge] = at[0]
    if found["ends"] < found["begins"]:
        raise SectionError(f"'{marker} ends' comes before '{marker} begins'")
    return "".join(lines[found["begins"] + 1:found["ends"]])


def main(argv):
    if len(argv) != 4:
        print("usage: doc_section.py DOC MARKER MADE", file=sys.stderr)
        return 2
    doc, marker, made = argv[1:]
    with open(doc, encoding="utf-8", newline="") as f:
        text = f.read()
    with open(made, encoding="utf-8", newline="") as f:
        want = f.read()
    try:
        have = section(text, marker)
    except SectionError as e:
        print(f"FAIL: {doc}: {e}")
        return 1
    if have != want:
        print(f"FAIL: {doc}: the part marked '{marker}' is not what the build made;"
              f" put {made} between the markers:")
        sys.stdout.writelines(difflib.unified_diff(
            have.splitlines(keepends=True), want.splitlines(keepends=True), doc, made))
        return 1
    print(f"{doc}: the part marked '{marker}' is what the build made")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
