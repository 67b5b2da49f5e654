#!/usr/bin/env python3
"""Checks the Windows download made by cpack -G ZIP (tests/windows/check_zip.sh
packs it): its CRCs, that it holds exactly the 32-bit program, its console
companion and README-Windows.txt, that every file time is SOURCE_DATE_EPOCH,
that the programs are PE32 images for i386 (GUI and console), and that
README-Windows.txt is the marked part of docs/windows.md (UTF-8 with a byte
order mark, CR LF) and names nothing of the build.

    check_zip.py ZIP DOCS_WINDOWS_MD OUT_DIR EPOCH
    check_zip.py --text README-Windows.txt DOCS_WINDOWS_MD   (the text alone)
"""
import os
import re
import struct
import sys
import time
import zipfile

BEGIN = "<!-- README-Windows.txt begins -->"
END = "<!-- README-Windows.txt ends -->"

# What the text for the people who install and run the program must not
# name: a build or test script, the build's folders and tools, Wine, the
# builder's signing variables.
BUILD_WORDS = [
    (re.compile(r"[\w.-]+\.sh\b"), "a shell script"),
    (re.compile(r"\bscripts/|\bpackaging/|\btests/|\bbuild-win"), "a folder of the sources or the build"),
    (re.compile(r"wine", re.I), "Wine"),
    (re.compile(r"\bVELMORA_[A-Z0-9_]+"), "a build variable"),
    (re.compile(r"\bTEST=1\b"), "the build's test switch"),
    (re.compile(r"osslsigncode|wixl|msibuild|mingw|cmake|cpack|apt-get|SOURCE_DATE_EPOCH", re.I),
     "a build tool"),
    (re.compile(r"(^|[\s`(])/(usr|etc|tmp|var|secure)/", re.M), "a path of the build machine"),
]


def marked_part(windows_md):
    """The lines between the two markers of docs/windows.md, stripped, then
    after an empty line the privacy notice beside it (docs/privacy.md)."""
    lines = open(windows_md, encoding="utf-8").read().replace("\r\n", "\n").split("\n")
    assert lines.count(BEGIN) == 1 and lines.count(END) == 1, windows_md + ": each marker must be a line of its own, once"
    start, end = lines.index(BEGIN), lines.index(END)
    assert start < end, windows_md + ": the end marker comes before the beginning"
    privacy = os.path.join(os.path.dirname(windows_md), "privacy.md")
    notice = open(privacy, encoding="utf-8").read().replace("\r\n", "\n").strip()
    return "\n".join(lines[start + 1:end]).strip() + "\n\n" + notice


def check_text(text, windows_md):
    """README-Windows.txt's bytes: the marked part, for Notepad, naming no build."""
    assert text.startswith(b"\xef\xbb\xbf"), "no UTF-8 byte order mark: " + repr(text[:20])
    rest = text.replace(b"\r\n", b"")
    assert b"\n" not in rest and b"\r" not in rest, "a line not ended by CR LF"
    body = text[3:].decode("utf-8")
    assert body == marked_part(windows_md).replace("\n", "\r\n") + "\r\n", \
        "not the marked part of " + windows_md
    found = []
    for number, line in enumerate(body.split("\r\n"), 1):
        for pattern, what in BUILD_WORDS:
            for match in pattern.finditer(line):
                found.append("line %d: %s (%r)" % (number, what, match.group(0).strip()))
    assert not found, "README-Windows.txt names the build:\n  " + "\n  ".join(found)
    return body.count("\r\n")


def check_zip(path, windows_md, out, epoch):
    z = zipfile.ZipFile(path)
    assert z.testzip() is None, "a member's CRC is wrong"
    names = sorted(z.namelist())
    assert names == ["README-Windows.txt", "velmora-inspector.com", "velmora-inspector.exe"], names
    want = time.gmtime(epoch)[:6]
    for info in z.infolist():
        # DOS times hold even seconds.
        assert info.date_time[:5] == want[:5] and abs(info.date_time[5] - want[5]) <= 1, \
            (info.filename, info.date_time, want)
    z.extractall(out)

    # The optional header's Subsystem: 2 a window program, 3 a console one.
    for name, subsystem in (("velmora-inspector.exe", 2), ("velmora-inspector.com", 3)):
        exe = open(os.path.join(out, name), "rb").read()
        assert exe[:2] == b"MZ", name + ": not an MZ image"
        pe = struct.unpack_from("<I", exe, 0x3C)[0]
        assert exe[pe:pe + 4] == b"PE\0\0", name + ": no PE header"
        machine, = struct.unpack_from("<H", exe, pe + 4)
        magic, = struct.unpack_from("<H", exe, pe + 24)
        assert machine == 0x14C and magic == 0x10B, \
            "%s: not a 32-bit i386 image (%#x, %#x)" % (name, machine, magic)
        got, = struct.unpack_from("<H", exe, pe + 24 + 68)
        assert got == subsystem, "%s: subsystem %d, not %d" % (name, got, subsystem)

    lines = check_text(open(os.path.join(out, "README-Windows.txt"), "rb").read(), windows_md)
    print("ok: it unpacks to velmora-inspector.exe (PE32, i386, GUI), velmora-inspector.com"
          " (PE32, i386, console) and README-Windows.txt"
          " (docs/windows.md's marked part, %d lines, CR LF, naming no build script), dated %s UTC"
          % (lines, time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(epoch))))


def main(argv):
    if len(argv) == 4 and argv[1] == "--text":
        lines = check_text(open(argv[2], "rb").read(), argv[3])
        print("ok: %s is docs/windows.md's marked part (%d lines, CR LF) and names no build script"
              % (argv[2], lines))
    elif len(argv) == 5:
        check_zip(argv[1], argv[2], argv[3], int(argv[4]))
    else:
        sys.stderr.write(__doc__)
        return 64
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except AssertionError as error:
        print("FAIL: %s" % error, file=sys.stderr)
        sys.exit(1)
