#!/usr/bin/env python3
"""packaging/windows/msi_codes.py, run as make-msi.sh runs it: the codes of
released installers must never change, so each is written out here."""

import os
import subprocess
import sys

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "packaging", "windows", "msi_codes.py")
UPGRADE = "5c1d7e2a-8a43-4f0e-9b1d-3e6f2a9c7b41"
DIGEST = "73cb3858a687a8494ca3323053016282f3dad39d42cf62ca4e79dda2aac7d9ac"

# (what, arguments, status, stdout, a text stderr must hold)
CASES = [
    ("the product's ProductCode of 1.1.0", ["product", UPGRADE, "1.1.0"], 0,
     "e084a0f4-af2b-5d75-a644-0d14ec9bf6fd\n", ""),
    ("another version, under another UpgradeCode",
     ["product", "00000000-0000-0000-0000-000000000000", "0.9.1-rc1"], 0,
     "306921f5-1ea7-5dbf-927c-1c4f52dd3c17\n", ""),
    ("a package code, upper case in braces", ["package", UPGRADE, DIGEST], 0,
     "{5CE1C900-D9EC-561D-BC4E-3FFC86F84BFF}\n", ""),
    ("no UUID", ["product", "not-a-uuid", "1.1.0"], 1, "", "not a UUID: 'not-a-uuid'"),
    ("an unknown code", ["upgrade", UPGRADE, "1.1.0"], 1, "", "usage:"),
    ("a missing argument", ["product", UPGRADE], 1, "", "usage:"),
]


def main():
    failed = 0
    for what, args, status, stdout, stderr in CASES:
        run = subprocess.run([sys.executable, SCRIPT] + args, capture_output=True, text=True)
        if run.returncode != status or run.stdout != stdout or stderr not in run.stderr:
            failed += 1
            print(f"FAIL: {what}: status {run.returncode}, stdout {run.stdout!r}, stderr {run.stderr!r}")
    print(f"msi codes: {len(CASES) - failed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
