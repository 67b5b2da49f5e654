"""Checks a package's bill of materials against what the build put in it.

    sbom_check.py --sbom FILE --package FILE --build DIR --cryptopp VERSION
                  [--map FILE]... [--header PACKAGE]... [--depends TEXT]...

- the document describes the package: its SHA-256 is the package's;
- every library or object file that a linker's map (--map) shows linked in
  from outside the build is in it, by the Debian package that holds the
  file; a library linked from inside the build (Crypto++ compiled for
  Windows) is there as the Debian source it was compiled from;
- Crypto++ is there with VERSION, which the caller took from dpkg-query;
- each header-only library (--header, a Debian package) is there with the
  version dpkg-query reports;
- each run-time dependency the package declares (--depends) is there;
- every component has a licence.

Prints each failure and a closing count; exits 1 when any check fails.
"""
import argparse
import hashlib
import json
import os
import re
import subprocess
import sys
import urllib.parse


def purl_parts(purl):
    """pkg:TYPE/NAMESPACE/NAME@VERSION?QUALIFIERS -> (type, name, version, qualifiers)."""
    m = re.fullmatch(r"pkg:([a-z]+)/(?:[^/@?]+/)?([^/@?]+)(?:@([^?#]+))?(?:\?([^#]*))?", purl or "")
    if not m:
        return None
    unquote = urllib.parse.unquote
    qualifiers = dict(urllib.parse.parse_qsl(m.group(4) or ""))
    return m.group(1), unquote(m.group(2)), unquote(m.group(3) or ""), qualifiers


def linked_files(map_file):
    """The archives whose members a GNU ld map shows included, and the
    object files it loaded, as written there."""
    archives, objects = set(), set()
    in_members = False
    with open(map_file, encoding="utf-8", errors="replace") as f:
        for line in f:
            if line.startswith("Archive member included"):
                in_members = True
                continue
            if in_members and re.match(r"^(Discarded|Allocating|Memory|Linker script)", line):
                in_members = False
            if in_members:
                m = re.match(r"^(\S+\.a)\(", line)
                if m:
                    archives.add(m.group(1))
            m = re.match(r"^LOAD (\S+\.o(bj)?)$", line.rstrip("\n"))
            if m:
                objects.add(m.group(1))
    return archives | objects


def debian_owners(paths):
    """{path: the binary package dpkg says holds it (or what its links lead
    to), or None}, asked of dpkg-query once."""
    candidates = {}
    for path in paths:
        names = [os.path.normpath(path), os.path.realpath(path)]
        for c in list(names):
            names.append(c[4:] if c.startswith("/usr/") else "/usr" + c)
        candidates[path] = names
    every = sorted({c for names in candidates.values() for c in names})
    found = {}
    if every:
        out = subprocess.run(["dpkg-query", "-S", *every], capture_output=True, text=True)
        for line in out.stdout.splitlines():
            m = re.fullmatch(r"([^:\s,]+)(?::[a-z0-9]+)?: (.+)", line)
            if m:
                found.setdefault(m.group(2), m.group(1))
    return {path: next((found[c] for c in names if c in found), None) for path, names in candidates.items()}


def dpkg_version(package):
    out = subprocess.run(["dpkg-query", "-W", "-f=${Version}\n", package], capture_output=True, text=True)
    versions = set(out.stdout.split())
    return versions.pop() if len(versions) == 1 else None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sbom", required=True)
    parser.add_argument("--package", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--cryptopp", required=True)
    parser.add_argument("--map", action="append", default=[])
    parser.add_argument("--header", action="append", default=[])
    parser.add_argument("--depends", action="append", default=[])
    args = parser.parse_args()

    failures = []
    passed = 0

    def check(ok, message):
        nonlocal passed
        if ok:
            passed += 1
        else:
            failures.append(message)

    with open(args.sbom, encoding="utf-8") as f:
        doc = json.load(f)
    name = os.path.basename(args.package)
    main_component = doc.get("metadata", {}).get("component", {})
    with open(args.package, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    hashes = {h.get("alg"): h.get("content") for h in main_component.get("hashes", [])}
    check(hashes.get("SHA-256") == digest, f"{name}: the document's SHA-256 is {hashes.get('SHA-256')}, the package's {digest}")

    components = doc.get("components", [])
    by_debian_name = {}
    for c in components:
        parts = purl_parts(c.get("purl"))
        if parts and parts[0] == "deb":
            by_debian_name.setdefault(parts[1], []).append((c, parts))

    def cryptopp_components():
        return [c for c in components if c.get("name") == "Crypto++"]

    build = os.path.realpath(args.build)
    linked = set()
    for map_file in args.map:
        # (the build's own libraries are named relative to it)
        linked |= {(map_file, p) for p in linked_files(map_file) if os.path.isabs(p)}
    outside = {p for _, p in linked if not os.path.realpath(p).startswith(build + os.sep)}
    owners = debian_owners(outside)
    for map_file, path in sorted(linked):
        if path not in outside:
            compiled = [c for c in cryptopp_components()
                        if (purl_parts(c.get("purl")) or ("", "", "", {}))[3].get("arch") == "source"]
            check(compiled and "cryptopp" in os.path.realpath(path),
                  f"{name}: {path}, linked from the build, is not Crypto++ compiled from its Debian source")
            continue
        owner = owners[path]
        check(owner is not None and owner in by_debian_name,
              f"{name}: {os.path.basename(map_file)} links {path}"
              f" ({'from ' + owner if owner else 'from no Debian package'}), which the document does not list")

    crypto = cryptopp_components()
    check(len(crypto) == 1 and crypto[0].get("version") == args.cryptopp,
          f"{name}: Crypto++ is listed as {[c.get('version') for c in crypto]}, not once as {args.cryptopp}")

    for header in args.header:
        listed = [c.get("version") for c, _ in by_debian_name.get(header, [])]
        want = dpkg_version(header)
        check(want is not None and listed == [want], f"{name}: {header} is listed as {listed}, dpkg-query says {want}")

    declared = {p.get("value") for c in components for p in c.get("properties", [])
                if p.get("name") == "velmora:declared-dependency"}
    for text in args.depends:
        check(text in declared, f"{name}: the declared dependency '{text}' is not listed")

    unlicensed = [c.get("name") for c in components
                  if c.get("properties") and not c.get("licenses")
                  and {"name": "velmora:linkage", "value": "run-time"} not in c["properties"]]
    check(not unlicensed, f"{name}: components without a licence: {unlicensed}")

    for message in failures:
        print(f"FAIL: {message}")
    print(f"sbom check of {name}: {passed} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
