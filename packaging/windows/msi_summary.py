#!/usr/bin/python3
"""Sets an MSI's package code and its times in the summary information.

    msi_summary.py MSI PACKAGE_CODE EPOCH

wixl writes a random package code and the current time into every MSI, so
that two builds of the same files differ. This writes PACKAGE_CODE (a GUID
in braces) and EPOCH (seconds since 1970, as SOURCE_DATE_EPOCH) instead,
through msitools' own library, and leaves the rest of the summary as wixl
wrote it. Runs under Debian's python3, which has the library's bindings
(gir1.2-libmsi-1.0).
"""
import re
import sys

import gi

gi.require_version("Libmsi", "1.0")
from gi.repository import Libmsi  # noqa: E402

# FILETIME counts 100 ns since 1601-01-01.
FILETIME_1970 = 116444736000000000


def main(argv):
    if len(argv) != 4:
        sys.exit("usage: msi_summary.py MSI PACKAGE_CODE EPOCH")
    path, code, epoch = argv[1:]
    if not re.fullmatch(r"\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\}", code):
        sys.exit(f"msi_summary.py: not a GUID in upper case and braces: {code!r}")
    if not re.fullmatch(r"[0-9]{1,11}", epoch):
        sys.exit(f"msi_summary.py: not a time in seconds: {epoch!r}")
    filetime = FILETIME_1970 + int(epoch) * 10**7
    db = Libmsi.Database.new(path, Libmsi.DbFlags.TRANSACT, None)
    info = Libmsi.SummaryInfo.new(db, 3)
    info.set_string(Libmsi.Property.UUID, code)
    info.set_filetime(Libmsi.Property.CREATED_TM, filetime)
    info.set_filetime(Libmsi.Property.LASTSAVED_TM, filetime)
    info.persist()
    db.commit()


if __name__ == "__main__":
    main(sys.argv)
