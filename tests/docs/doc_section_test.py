#!/usr/bin/python3
"""The exit-status table that docs/command-line.md carries: the Markdown
that cmake/ExitStatus.cmake makes from a small table (written out below,
byte for byte: continued lines joined, options as code, Markdown's own
characters escaped), and doc_section.py's check, which must fail for each
document in the table of damaged ones.

    tests/docs/doc_section_test.py CMAKE
"""
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
import doc_section  # noqa: E402

STATUSES = (
    "0       [Written] done; see --show and --probe\n"
    "        and more: a | pipe, *stars*, an_underscore, <b>, [x], `tick`, a\\b\n"
    "128+N   [Signal] signal N ended --output's write\n"
)
TABLE = (
    "| status | meaning |\n"
    "|---|---|\n"
    "| 0 | done; see `--show` and `--probe` and more: a \\| pipe, \\*stars\\*,"
    " an\\_underscore, \\<b>, \\[x\\], \\`tick\\`, a\\\\b |\n"
    "| 128+N | signal N ended `--output`'s write |\n"
)
MARK = "made from ExitStatus.txt"
BEGIN = f"<!-- {MARK} begins -->\n"
END = f"<!-- {MARK} ends -->\n"
GOOD = "# Page\n\n" + BEGIN + TABLE + END + "\nAfter.\n"

# (what is wrong, the document): each must fail the check.
DAMAGED = (
    ("a word changed", GOOD.replace("signal N", "signal M")),
    ("a row left out", GOOD.replace("| 128+N | signal N ended `--output`'s write |\n", "")),
    ("a space at a line's end", GOOD.replace("write |\n", "write | \n")),
    ("CR LF line ends", GOOD.replace("\n", "\r\n")),
    ("no markers", "# Page\n\n" + TABLE),
    ("no end marker", "# Page\n\n" + BEGIN + TABLE),
    ("the begin marker twice", BEGIN + GOOD),
    ("the markers swapped", "# Page\n\n" + END + TABLE + BEGIN),
    ("the marker inside a line", "x " + BEGIN + TABLE + END),
)


def run_check(tmp, doc, made):
    with open(os.path.join(tmp, "doc.md"), "w", encoding="utf-8", newline="") as f:
        f.write(doc)
    with open(os.path.join(tmp, "made.md"), "w", encoding="utf-8", newline="") as f:
        f.write(made)
    result = subprocess.run(
        [sys.executable, os.path.join(HERE, "doc_section.py"), os.path.join(tmp, "doc.md"),
         MARK, os.path.join(tmp, "made.md")],
        capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


def main():
    cmake = sys.argv[1] if len(sys.argv) > 1 else "cmake"
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        source = os.path.join(tmp, "ExitStatus.txt")
        with open(source, "w", encoding="utf-8") as f:
            f.write(STATUSES)
        made = subprocess.run(
            [cmake, f"-DSOURCE={source}", f"-DHEADER={tmp}/out/ExitStatus.h",
             "-P", os.path.join(ROOT, "cmake", "ExitStatus.cmake")],
            capture_output=True, text=True)
        table_file = os.path.join(tmp, "out", "ExitStatusTable.md")
        if made.returncode != 0 or not os.path.exists(table_file):
            failures.append(f"cmake/ExitStatus.cmake as a script: status {made.returncode}: {made.stderr}")
        else:
            with open(table_file, encoding="utf-8", newline="") as f:
                table = f.read()
            if table != TABLE:
                failures.append(f"the Markdown table:\n{table!r}\nnot\n{TABLE!r}")

        status, out = run_check(tmp, GOOD, TABLE)
        if status != 0:
            failures.append(f"the check fails a document that holds the table: {out}")
        if doc_section.section(GOOD, MARK) != TABLE:
            failures.append("the part between the markers is not the table")
        for what, doc in DAMAGED:
            status, out = run_check(tmp, doc, TABLE)
            if status != 1 or "FAIL:" not in out:
                failures.append(f"{what}: status {status}, not 1: {out}")
        status, out = run_check(tmp, GOOD.replace("signal N", "signal M"), TABLE)
        if "-| 128+N | signal M" not in out or "+| 128+N | signal N" not in out:
            failures.append(f"a changed row is not shown as one: {out}")

    if failures:
        print("FAIL:\n    " + "\n    ".join(failures))
        return 1
    print(f"doc section test: the table made as expected, {len(DAMAGED)} damaged documents refused")
    return 0


if __name__ == "__main__":
    sys.exit(main())
