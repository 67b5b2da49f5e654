#!/usr/bin/env python3
"""The manifest of a build's packages: packages.json in the folder that
holds them, written by whatever makes each package (CPack's
packaging/PackageManifest.cmake, scripts/linux-build.sh,
scripts/windows-build.sh) and read by scripts/release.sh and
packaging/sbom/sbom.js instead of guessing the packages' names.

    manifest.py add MANIFEST PACKAGE KIND ARCHITECTURE BUILD
        adds the entry of PACKAGE (the file as made), by its name,
        replacing an entry of that name; makes MANIFEST where it is
        missing. The package is beside MANIFEST, or goes there next (cpack
        copies its packages into their folder once its scripts have run)
    manifest.py collect MANIFEST INTO
        copies every package MANIFEST lists into INTO's folder, and their
        entries into INTO
    manifest.py files MANIFEST [KIND]...
        prints the file of each entry (of one of the KINDs), one a line

The manifest, UTF-8 JSON:

    {"packages": [{"file": "velmora-inspector_1.1.0_amd64.deb",
                   "kind": "deb", "architecture": "amd64",
                   "build": "/home/me/velmora/build-release"}, ...]}

file is a name in the manifest's folder (no folder of its own); kind is
what the package holds, as the bill of materials reads it (KINDS);
architecture the processor its programs run on, in the package's own
naming (amd64 in a .deb, x86_64 in an RPM, i686 for the Windows programs);
build the build tree, an absolute path, whose generated/velmora-build.txt
names what was built into it. A manifest or entry that is not of this
form stops every command with a message (exit status 1); nothing is
written then.
"""

import json
import os
import shutil
import sys

NAME = "packages.json"
KINDS = ("deb", "deb-gui", "rpm", "tarball", "msi", "zip", "collection")
FIELDS = ("file", "kind", "architecture", "build")


class Failure(Exception):
    pass


def check_entry(entry, where):
    if not isinstance(entry, dict) or sorted(entry) != sorted(FIELDS):
        raise Failure(f"{where}: an entry is not an object of {', '.join(FIELDS)}: {entry!r}")
    for field in FIELDS:
        value = entry[field]
        if not isinstance(value, str) or not value or any(ord(c) < 0x20 or c == "\x7f" for c in value):
            raise Failure(f"{where}: {field} is not a text of printable characters: {value!r}")
    file = entry["file"]
    if "/" in file or "\\" in file or file in (".", "..") or file == NAME:
        raise Failure(f"{where}: {file!r} is not the name of a file beside the manifest")
    if entry["kind"] not in KINDS:
        raise Failure(f"{where}: {file}: kind {entry['kind']!r} is none of {', '.join(KINDS)}")
    if not os.path.isabs(entry["build"]):
        raise Failure(f"{where}: {file}: the build tree {entry['build']!r} is not an absolute path")
    return entry


def read(manifest):
    """The entries of MANIFEST, checked."""
    try:
        with open(manifest, encoding="utf-8") as f:
            data = json.load(f)
    except OSError as e:
        raise Failure(f"{manifest}: {e.strerror}") from None
    except (UnicodeDecodeError, ValueError) as e:
        raise Failure(f"{manifest}: not JSON: {e}") from None
    if not isinstance(data, dict) or list(data) != ["packages"] or not isinstance(data["packages"], list):
        raise Failure(f'{manifest}: not {{"packages": [...]}}')
    entries = [check_entry(e, manifest) for e in data["packages"]]
    files = [e["file"] for e in entries]
    for file in files:
        if files.count(file) > 1:
            raise Failure(f"{manifest}: {file} is listed {files.count(file)} times")
    return entries


def write(manifest, entries):
    """MANIFEST with ENTRIES, replaced at once: a reader sees the old one
    or the new one."""
    text = json.dumps({"packages": entries}, indent=2, ensure_ascii=False) + "\n"
    temporary = manifest + ".tmp"
    with open(temporary, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(temporary, manifest)


def merged(manifest, new):
    """MANIFEST's entries (none where it is missing) with NEW's in place of
    those of the same files."""
    entries = read(manifest) if os.path.exists(manifest) else []
    names = {e["file"] for e in new}
    return [e for e in entries if e["file"] not in names] + new


def add(manifest, package, kind, architecture, build):
    if not os.path.isfile(package):
        raise Failure(f"{package}: no such package")
    entry = {"file": os.path.basename(package), "kind": kind, "architecture": architecture, "build": build}
    write(manifest, merged(manifest, [check_entry(entry, manifest)]))


def collect(manifest, into):
    entries = read(manifest)
    here, there = os.path.dirname(manifest), os.path.dirname(into)
    for entry in entries:
        source = os.path.join(here, entry["file"])
        if not os.path.isfile(source):
            raise Failure(f"{manifest} lists {entry['file']}, which is not there")
    new = merged(into, entries)
    for entry in entries:
        source, target = os.path.join(here, entry["file"]), os.path.join(there, entry["file"])
        if not (os.path.exists(target) and os.path.samefile(source, target)):
            shutil.copyfile(source, target)
    write(into, new)


def main(argv):
    try:
        if len(argv) == 6 and argv[0] == "add":
            add(*argv[1:])
        elif len(argv) == 3 and argv[0] == "collect":
            collect(argv[1], argv[2])
        elif len(argv) >= 2 and argv[0] == "files":
            kinds = argv[2:]
            for entry in read(argv[1]):
                if not kinds or entry["kind"] in kinds:
                    print(entry["file"])
        else:
            print("usage: manifest.py add MANIFEST PACKAGE KIND ARCHITECTURE BUILD\n"
                  "       manifest.py collect MANIFEST INTO\n"
                  "       manifest.py files MANIFEST [KIND]...", file=sys.stderr)
            return 64
    except Failure as e:
        print(f"manifest.py: {e}", file=sys.stderr)
        return 1
    except OSError as e:
        print(f"manifest.py: {e.filename}: {e.strerror}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
