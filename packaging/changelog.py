#!/usr/bin/env python3
"""CHANGELOG.md (Keep a Changelog), read once, written three ways.

    changelog.py debian SOURCE OUTPUT VERSION PACKAGE CONTACT
    changelog.py rpm    SOURCE OUTPUT VERSION PACKAGE CONTACT
    changelog.py notes  SOURCE VERSION

The source has one section per released version ("## [X.Y.Z] - YYYY-MM-DD"),
newest first, after an optional "## [Unreleased]". Each item ("- " and its
lines indented by two) becomes a Debian "  * " item or an RPM "- " item; the
categories ("### Added") and backticks are dropped. The items under
[Unreleased] make an UNRELEASED entry of VERSION, dated SOURCE_DATE_EPOCH
(or now), only while VERSION has no section of its own. Anything else in a
section, a version out of order or newer than VERSION, a date that is no
day of the calendar, or a line too long for Debian stops with a message and
writes nothing.

`notes` prints VERSION's section, under a heading of its own, for the
release notes; it notes on standard error when [Unreleased] lists items.
"""

import datetime
import os
import re
import sys
import time

# Debian's changelog lines stay within 80 bytes (lintian counts them so).
MAX_LINE = 80
DAYS = ("Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun")
MONTHS = ("Jan", "Feb", "Mar", "Apr", "May", "Jun",
          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec")

SECTION = re.compile(r"## \[([0-9]+\.[0-9]+\.[0-9]+)\] - (.*)")
DATE = re.compile(r"([0-9]{4})-([0-9]{2})-([0-9]{2})")
CATEGORY = re.compile(r"### [A-Z][a-z]+")


class Failure(Exception):
    pass


class Entry:
    """One version: its items as (first line, continued lines) pairs."""

    def __init__(self, version, released, when):
        self.version = version
        self.released = released  # False for the UNRELEASED entry
        self.when = when          # a datetime in UTC
        self.items = []


def read_lines(path):
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        raise Failure(f"{path}: {e.strerror}")
    # Bytes go through untouched; only the line ends are normalised.
    return data.decode("utf-8", "surrogateescape").replace("\r", "").split("\n")


def version_key(text):
    return tuple(int(part) for part in text.split("."))


def parse_date(path, number, text):
    m = DATE.fullmatch(text)
    if not m:
        raise Failure(f"{path}:{number}: not a date YYYY-MM-DD: {text}")
    try:
        day = datetime.date(int(m[1]), int(m[2]), int(m[3]))
    except ValueError as e:
        raise Failure(f"{path}:{number}: not a date: {text} ({e})")
    return datetime.datetime(day.year, day.month, day.day, tzinfo=datetime.timezone.utc)


def build_time():
    """SOURCE_DATE_EPOCH when it is a number, as CMake's TIMESTAMP takes it."""
    epoch = os.environ.get("SOURCE_DATE_EPOCH", "")
    seconds = int(epoch) if re.fullmatch(r"[0-9]+", epoch) else int(time.time())
    try:
        return datetime.datetime.fromtimestamp(seconds, datetime.timezone.utc)
    except (OverflowError, OSError, ValueError):
        raise Failure(f"SOURCE_DATE_EPOCH is no time: {epoch}")


def parse(path, version):
    """The entries for VERSION, newest first."""
    want = version_key(version)
    released = []
    unreleased = None
    entry = None  # the section being read; None before the first
    for number, line in enumerate(read_lines(path), 1):
        if line.startswith("## "):
            if entry is not None and entry.released and not entry.items:
                raise Failure(f"{path}: version {entry.version} lists no change")
            if line == "## [Unreleased]":
                if entry is not None:
                    raise Failure(f"{path}:{number}: [Unreleased] comes first")
                entry = unreleased = Entry(version, False, None)
                continue
            m = SECTION.fullmatch(line)
            if not m:
                raise Failure(f"{path}:{number}: not a section: {line}")
            entry = Entry(m[1], True, parse_date(path, number, m[2]))
            if version_key(entry.version) > want:
                raise Failure(f"{path}:{number}: version {entry.version} is newer than the project's {version}")
            # (Each below the one before is each below all before.)
            if released and version_key(entry.version) >= version_key(released[-1].version):
                raise Failure(f"{path}:{number}: version {entry.version} follows {released[-1].version}: "
                              "newest first, each once")
            released.append(entry)
        elif entry is None or line == "" or CATEGORY.fullmatch(line):
            pass  # the preamble, blank lines, and the categories
        elif line.startswith("- ") and len(line) > 2:
            entry.items.append([check_length(path, number, line[2:].replace("`", "")), []])
        elif line.startswith("  ") and len(line) > 2 and line[2] != " ":
            if not entry.items:
                raise Failure(f"{path}:{number}: a continued line with no item before it")
            entry.items[-1][1].append(check_length(path, number, line[2:].replace("`", "")))
        else:
            raise Failure(f"{path}:{number}: neither an item nor a category: {line}")
    if entry is not None and entry.released and not entry.items:
        raise Failure(f"{path}: version {entry.version} lists no change")

    if any(e.version == version for e in released):
        return released
    if unreleased is None or not unreleased.items:
        raise Failure(f"{path}: no section for version {version}, and nothing under [Unreleased]")
    unreleased.when = build_time()
    return [unreleased] + released


def check_length(path, number, text):
    # Measured as Debian's "    " continuation, the longer of the two forms.
    length = len(("    " + text).encode("utf-8", "surrogateescape"))
    if length > MAX_LINE:
        raise Failure(f"{path}:{number}: too long for the Debian changelog ({length} > {MAX_LINE})")
    return text


def debian(entries, package, contact):
    out = []
    for e in entries:
        out.append(f"{package} ({e.version}) {'stable' if e.released else 'UNRELEASED'}; urgency=medium\n\n")
        for first, rest in e.items:
            out.append(f"  * {first}\n")
            out.extend(f"    {line}\n" for line in rest)
        w = e.when
        out.append(f"\n -- {contact}  {DAYS[w.weekday()]}, {w.day:02d} {MONTHS[w.month - 1]} {w.year:04d} "
                   f"{w.hour:02d}:{w.minute:02d}:{w.second:02d} +0000\n\n")
    # Debian's changelog ends with the last trailer's line.
    return "".join(out)[:-1]


def rpm(entries, package, contact):
    out = []
    for e in entries:
        w = e.when
        out.append(f"* {DAYS[w.weekday()]} {MONTHS[w.month - 1]} {w.day:02d} {w.year:04d} {contact} - {e.version}-1\n")
        for first, rest in e.items:
            out.append(f"- {first}\n")
            out.extend(f"  {line}\n" for line in rest)
        out.append("\n")
    return "".join(out)


def notes(path, version):
    """VERSION's section as the release notes, and whether [Unreleased] lists items."""
    head = f"## [{version}] - "
    lines = read_lines(path)
    if lines[-1] == "":
        lines.pop()  # (the last line's end)
    out = None
    pending = False
    section = ""
    for line in lines:
        if line.startswith("## "):
            if out is not None:
                break
            section = line
            if line.startswith(head):
                out = ["# Velmora hardware inspector " + line[3:]]
        elif out is not None:
            out.append(line)
        elif section == "## [Unreleased]" and line.startswith("- "):
            pending = True
    if out is None:
        raise Failure(f"CHANGELOG.md has no section '{head}DATE': move the changes of {version} there")
    return "".join(line + "\n" for line in out), pending


def write(path, text):
    # Written whole or not at all: a failed run leaves no half a file.
    temporary = f"{path}.tmp{os.getpid()}"
    try:
        with open(temporary, "w", encoding="utf-8", errors="surrogateescape", newline="") as f:
            f.write(text)
        os.replace(temporary, path)
    except OSError as e:
        try:
            os.unlink(temporary)
        except OSError:
            pass
        raise Failure(f"{path}: {e.strerror}")


def main(argv):
    command = argv[1] if len(argv) > 1 else ""
    try:
        version = argv[4] if command in ("debian", "rpm") and len(argv) == 7 else argv[3] if len(argv) == 4 else "0"
        if not re.fullmatch(r"[0-9]+(\.[0-9]+)*", version):
            raise Failure(f"not a version: {version}")
        if command in ("debian", "rpm") and len(argv) == 7:
            source, output, version, package, contact = argv[2:]
            render = debian if command == "debian" else rpm
            write(output, render(parse(source, version), package, contact))
        elif command == "notes" and len(argv) == 4:
            text, pending = notes(argv[2], argv[3])
            sys.stdout.buffer.write(text.encode("utf-8", "surrogateescape"))
            if pending:
                print(f"note: CHANGELOG.md lists unreleased changes, which are not in {argv[3]}'s notes",
                      file=sys.stderr)
        else:
            print(__doc__.split("\n\n")[1], file=sys.stderr)
            return 2
    except Failure as e:
        print(f"changelog.py: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
