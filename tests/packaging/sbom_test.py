#!/usr/bin/env python3
"""The bills of materials, made as scripts/release.sh makes them, one per
package that the build's manifest lists, and checked against what the
build put in the package.

    sbom_test.py linux BUILD     the two .debs, packed from BUILD
    sbom_test.py windows BUILD   BUILD's MSI and .zip (scripts/windows-build.sh)

The manifest (packages.json, packaging/manifest.py) lists the packages
that the build made, each once, of its kind, architecture and build tree.
Each document is valid CycloneDX 1.6 by the library's own validator, comes
out the same twice with SOURCE_DATE_EPOCH's time, and describes its
package (describe below): its SHA-256; every library or object file that a
linker's map shows linked in from outside the build, by the Debian package
that holds it (a library linked from inside the build, Crypto++ compiled
for Windows, as the Debian source it was compiled from); Crypto++ once, at
the version dpkg-query reports; the header-only libraries at dpkg-query's
versions; every run-time dependency the package declares; a licence for
every component. A trial release's document names what was not committed.
Then the checks themselves: a document with Crypto++'s version changed, a
component left out or another package's hash fails them, an invalid one
fails the validator, and sbom.js refuses a build whose facts do not hold,
or a manifest that does not list the package once as a file beside it,
of a kind it knows and the package's architecture, writing nothing.

Prints each failure, and the count that scripts/test.sh sums
("checks: sbom-test PASSED FAILED SKIPPED"). Exits 1 when a check fails,
77 (one check skipped) where the CycloneDX library cannot be installed (no
node or npm, or npm cannot reach its registry).
"""

import copy
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOOL_SH = os.path.join(ROOT, "packaging", "sbom", "tool.sh")
NAME = "sbom test"
EPOCH = "1700000000"
EPOCH_TIME = "2023-11-14T22:13:20.000Z"
HEADERS = ["libcli11-dev", "nlohmann-json3-dev"]


class Checks:
    def __init__(self):
        self.passed = self.failed = self.skipped = 0

    def check(self, ok, message, detail=""):
        if ok:
            self.passed += 1
        else:
            self.failed += 1
            print(f"FAIL: {message}")
            for line in detail.rstrip("\n").splitlines():
                print(f"  | {line}")
        return ok

    def done(self):
        skipped = f", {self.skipped} skipped" if self.skipped else ""
        print(f"{NAME}: {self.passed} passed, {self.failed} failed{skipped}")
        print(f"checks: {NAME.replace(' ', '-')} {self.passed} {self.failed} {self.skipped}")
        return 1 if self.failed else 0


# ---- What the package holds, and whether its document says so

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


class Package:
    """One package and what its document must say of it: the maps of the
    programs in it, the header-only libraries and the declared
    dependencies."""

    def __init__(self, kind, file, maps, headers, depends):
        self.kind, self.file, self.maps, self.headers, self.depends = kind, file, maps, headers, depends
        self.name = os.path.basename(file)
        with open(file, "rb") as f:
            self.digest = hashlib.sha256(f.read()).hexdigest()


def describe(doc, package, build, cryptopp, owners_cache):
    """The failures of DOC as the description of PACKAGE (none: it holds),
    and the number of checks that held."""
    failures = []
    passed = 0

    def check(ok, message):
        nonlocal passed
        if ok:
            passed += 1
        else:
            failures.append(f"{package.name}: {message}")

    name = package.name
    main_component = doc.get("metadata", {}).get("component", {})
    hashes = {h.get("alg"): h.get("content") for h in main_component.get("hashes", [])}
    check(hashes.get("SHA-256") == package.digest,
          f"the document's SHA-256 is {hashes.get('SHA-256')}, the package's {package.digest}")

    components = doc.get("components", [])
    by_debian_name = {}
    for c in components:
        parts = purl_parts(c.get("purl"))
        if parts and parts[0] == "deb":
            by_debian_name.setdefault(parts[1], []).append(c)
    crypto = [c for c in components if c.get("name") == "Crypto++"]

    build = os.path.realpath(build)
    linked = set()
    for map_file in package.maps:
        # (the build's own libraries are named relative to it)
        linked |= {(map_file, p) for p in linked_files(map_file) if os.path.isabs(p)}
    outside = {p for _, p in linked if not os.path.realpath(p).startswith(build + os.sep)}
    unknown = outside - owners_cache.keys()
    owners_cache.update(debian_owners(unknown))
    for map_file, path in sorted(linked):
        if path not in outside:
            compiled = [c for c in crypto if (purl_parts(c.get("purl")) or ("", "", "", {}))[3].get("arch") == "source"]
            check(compiled and "cryptopp" in os.path.realpath(path),
                  f"{path}, linked from the build, is not Crypto++ compiled from its Debian source")
            continue
        owner = owners_cache[path]
        check(owner is not None and owner in by_debian_name,
              f"{os.path.basename(map_file)} links {path}"
              f" ({'from ' + owner if owner else 'from no Debian package'}), which the document does not list")

    check(len(crypto) == 1 and crypto[0].get("version") == cryptopp,
          f"Crypto++ is listed as {[c.get('version') for c in crypto]}, not once as {cryptopp}")

    for header in package.headers:
        listed = [c.get("version") for c in by_debian_name.get(header, [])]
        want = dpkg_version(header)
        check(want is not None and listed == [want], f"{header} is listed as {listed}, dpkg-query says {want}")

    declared = {p.get("value") for c in components for p in c.get("properties", [])
                if p.get("name") == "velmora:declared-dependency"}
    for text in package.depends:
        check(text in declared, f"the declared dependency '{text}' is not listed")

    unlicensed = [c.get("name") for c in components
                  if c.get("properties") and not c.get("licenses")
                  and {"name": "velmora:linkage", "value": "run-time"} not in c["properties"]]
    check(not unlicensed, f"components without a licence: {unlicensed}")
    return failures, passed


# ---- The tool

def tool_install(folder):
    """velmora_sbom_tool FOLDER: (status, what it said)."""
    out = subprocess.run(["bash", "-c", '. "$0" && velmora_sbom_tool "$1"', TOOL_SH, folder],
                         capture_output=True, text=True)
    return out.returncode, out.stdout + out.stderr


def sbom(folder, *args, env=None):
    """velmora_sbom FOLDER ARGS...: (status, what it said)."""
    out = subprocess.run(["bash", "-c", '. "$0" && velmora_sbom "$@"', TOOL_SH, folder, *args],
                         capture_output=True, text=True, env=env)
    return out.returncode, out.stdout + out.stderr


def build_value(build, key):
    with open(os.path.join(build, "generated", "velmora-build.txt"), encoding="utf-8") as f:
        for line in f:
            if line.startswith(key + "="):
                return line[len(key) + 1:].rstrip("\n")
    return None


def deb_depends(file):
    out = subprocess.run(["dpkg-deb", "-f", file, "Depends"], capture_output=True, text=True, check=True)
    return [d for d in out.stdout.strip().split(", ") if d]


# The kinds of package the build's manifest lists, and the linkers' maps
# of each kind's programs, in the build tree.
EXPECTED = {"linux": {"deb", "deb-gui"}, "windows": {"msi", "zip"}}
MAPS = {"deb": ["app/velmora-inspector.map"], "deb-gui": ["app/velmora-window.so.map"],
        "msi": ["app/velmora-inspector.exe.map", "app/velmora-inspector.com.map"],
        "zip": ["app/velmora-inspector.exe.map", "app/velmora-inspector.com.map"]}


def manifest_of(mode, build, tmp):
    """The manifest that lists the packages of MODE: written by cpack into
    the folder it packs into, or by scripts/windows-build.sh."""
    if mode == "linux":
        subprocess.run(["cpack", "-G", "DEB", "-B", os.path.join(tmp, "debs")], cwd=build, check=True,
                       stdout=subprocess.DEVNULL)
        return os.path.join(tmp, "debs", "packages.json")
    return os.path.join(build, "packages.json")


def packages_of(checks, mode, build, manifest, arch):
    """The packages MANIFEST lists, once it is seen to list the build's."""
    try:
        with open(manifest, encoding="utf-8") as f:
            entries = json.load(f)["packages"]
    except (OSError, ValueError, KeyError, TypeError) as e:
        checks.check(False, f"{manifest} is no manifest: {e}")
        return []
    folder = os.path.dirname(manifest)
    want_arch = arch if mode == "linux" else "i686"
    got = sorted((e.get("kind"), e.get("architecture"), os.path.realpath(e.get("build", ""))) for e in entries)
    want = sorted((kind, want_arch, build) for kind in EXPECTED[mode])
    there = all(os.path.isfile(os.path.join(folder, e.get("file", ""))) for e in entries)
    if not checks.check(got == want and there, f"{manifest} lists {got}, not {want}, or not the files beside it"):
        return []
    packages = []
    for e in entries:
        file = os.path.join(folder, e["file"])
        headers = [] if e["kind"] == "deb-gui" else HEADERS
        depends = deb_depends(file) if e["kind"].startswith("deb") else []
        packages.append(Package(e["kind"], file, [os.path.join(build, m) for m in MAPS[e["kind"]]], headers, depends))
    return packages


def main(argv):
    if len(argv) != 2 or argv[0] not in ("linux", "windows"):
        print("usage: sbom_test.py linux|windows BUILD", file=sys.stderr)
        return 64
    mode, build = argv[0], os.path.realpath(argv[1])
    checks = Checks()
    tool = os.path.join(build, "sbom-tool")
    status, said = tool_install(tool)
    if status == 77:
        print(said, end="")
        print(f"{NAME} skipped: the CycloneDX library cannot be installed here (above)")
        checks.skipped = 1
        checks.done()
        return 77
    if status != 0:
        print(said, end="")
        return status

    os.environ["SOURCE_DATE_EPOCH"] = EPOCH
    os.environ.pop("VELMORA_RELEASE_UNCOMMITTED", None)
    arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True, check=True).stdout.strip()
    cryptopp = subprocess.run(["dpkg-query", "-W", "-f=${Version}", f"libcrypto++-dev:{arch}"],
                              capture_output=True, text=True, check=True).stdout
    with tempfile.TemporaryDirectory() as tmp:
        run_checks(checks, mode, build, tool, tmp, arch, cryptopp)
    return checks.done()


def run_checks(checks, mode, build, tool, tmp, arch, cryptopp):
    manifest = manifest_of(mode, build, tmp)
    packages = packages_of(checks, mode, build, manifest, arch)
    owners = {}
    docs = {}
    for package in packages:
        doc = os.path.join(tmp, package.name + ".cdx.json")
        status, said = sbom(tool, "make", manifest, package.name, doc)
        if not checks.check(status == 0, f"sbom.js make {manifest} {package.name}:", said):
            continue
        status, said = sbom(tool, "validate", doc)
        checks.check(status == 0, f"the library's validator rejects the document of {package.name}:", said)
        with open(doc, encoding="utf-8") as f:
            docs[package.name] = json.load(f)
        failures, _ = describe(docs[package.name], package, build, cryptopp, owners)
        checks.check(not failures, f"the document of {package.name} does not describe the package:",
                     "\n".join(failures))
        # One package, one document: made again it has the same bytes, and
        # the time is the sources' (SOURCE_DATE_EPOCH), not the clock's.
        sbom(tool, "make", manifest, package.name, doc + ".again")
        made = read_bytes(doc)
        checks.check(made == read_bytes(doc + ".again") and f'"timestamp": "{EPOCH_TIME}"'.encode() in made,
                     f"the document of {package.name} is not the same when made again,"
                     " or its time is not SOURCE_DATE_EPOCH's")
    if not packages or packages[0].name not in docs:
        return
    first = packages[0]

    # A trial's document (release.sh --allow-dirty) names what was not
    # committed in its metadata, and is otherwise the release's; a
    # release's says nothing of it.
    trial = os.path.join(tmp, "trial.json")
    changes = "packaging/sbom/sbom.js scripts/release.sh"
    sbom(tool, "make", manifest, first.name, trial, env={**os.environ, "VELMORA_RELEASE_UNCOMMITTED": changes})
    release = copy.deepcopy(docs[first.name])
    marked = json.loads(read_bytes(trial) or b'{"metadata": {}}')
    properties = marked["metadata"].pop("properties", None)
    checks.check("properties" not in release["metadata"] and marked == release
                 and properties == [{"name": "velmora:uncommitted-changes", "value": changes}],
                 "a trial's document does not name its uncommitted changes as the property"
                 f" velmora:uncommitted-changes: {properties}")

    # ---- The checks can fail.
    def crypto_version(d):
        for c in d["components"]:
            if c["name"] == "Crypto++":
                c["version"] = "8.6.0-2"

    def crypto_alone(d):
        d["components"] = [c for c in d["components"] if c["name"] == "Crypto++"]

    def crypto_twice(d):
        d["components"] += [c for c in d["components"] if c["name"] == "Crypto++"]

    def other_hash(d):
        d["metadata"]["component"]["hashes"][0]["content"] = "0" * 64

    for what, edit in [("Crypto++ at another version", crypto_version),
                       ("every component but Crypto++ left out", crypto_alone),
                       ("Crypto++ twice", crypto_twice),
                       ("another package's hash", other_hash)]:
        doctored = copy.deepcopy(docs[first.name])
        edit(doctored)
        failures, _ = describe(doctored, first, build, cryptopp, owners)
        checks.check(failures, f"the check accepts a document with {what}")
    doctored = copy.deepcopy(docs[first.name])
    doctored["components"][0]["type"] = "no-such-type"
    with open(os.path.join(tmp, "doctored.json"), "w", encoding="utf-8") as f:
        json.dump(doctored, f, indent=2)
    status, _ = sbom(tool, "validate", os.path.join(tmp, "doctored.json"))
    checks.check(status != 0, "the validator accepts a component of no CycloneDX type")
    refusals(checks, mode, build, tool, tmp, packages, cryptopp)


def read_bytes(file):
    try:
        with open(file, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def refusals(checks, mode, build, tool, tmp, packages, cryptopp):
    """sbom.js refuses facts that do not hold, and then writes nothing: each
    case a manifest of its own beside a copy of a package, whose entry (or
    the build it names, a copy of BUILD's facts with one changed) is not
    what it should be."""
    fake = os.path.join(tmp, "fake-build")
    os.makedirs(os.path.join(fake, "generated"))
    with open(os.path.join(build, "generated", "velmora-build.txt"), encoding="utf-8") as f:
        facts_text = f.read()
    folder = os.path.join(tmp, "refused")
    os.makedirs(folder)
    entries = {}
    for package in packages:
        shutil.copyfile(package.file, os.path.join(folder, package.name))
        with open(os.path.join(os.path.dirname(package.file), "packages.json"), encoding="utf-8") as f:
            entry = next(e for e in json.load(f)["packages"] if e["file"] == package.name)
        entries[package.name] = {**entry, "build": fake}
    first = packages[0]
    # (the package that carries its version: the .deb, the MSI)
    versioned = next(p for p in packages if p.kind in ("deb", "msi"))

    def facts(key, value):
        lines = [line for line in facts_text.splitlines() if not line.startswith(key + "=")]
        with open(os.path.join(fake, "generated", "velmora-build.txt"), "w", encoding="utf-8") as f:
            f.write("\n".join(lines + [f"{key}={value}"]) + "\n")

    def refuses(what, package=first, text=None, name=None, **change):
        manifest = os.path.join(folder, "packages.json")
        entry = {**entries[package.name], **change}
        with open(manifest, "w", encoding="utf-8") as f:
            f.write(text if text is not None else json.dumps({"packages": [entry]}))
        refused = os.path.join(tmp, "refused.json")
        if os.path.exists(refused):
            os.remove(refused)
        status, said = sbom(tool, "make", manifest, name or entry["file"], refused)
        wrote = os.path.exists(refused)
        checks.check(status == 1 and not wrote,
                     f"sbom.js with {what}: status {status}{', and it wrote a document' if wrote else ''}", said)

    entry = entries[first.name]
    facts("version", "0.0.1")
    refuses("a build of another version", package=versioned)
    facts("version", build_value(build, "version"))
    refuses("a kind of package it does not know", kind="rar")
    refuses("a manifest that does not list the package", name="velmora-inspector_9.9.9_amd64.deb")
    refuses("a manifest that lists it twice", text=json.dumps({"packages": [entry, entry]}))
    refuses("a package named with a folder", file=f"../refused/{first.name}")
    refuses("an entry without its build",
            text=json.dumps({"packages": [{k: v for k, v in entry.items() if k != "build"}]}))
    refuses("a manifest that is no JSON", text='{"packages": [')
    if mode == "linux":
        refuses("an architecture the package contradicts", architecture="arm64")
        library = os.path.join(tmp, "libcrypto++.a")
        open(library, "w").close()
        facts("cryptopp_library", library)
        refuses("a Crypto++ library no Debian package holds")
    else:
        # A source folder whose name is not the version its changelog gives.
        source = os.path.join(tmp, "src", "libcrypto++-8.9.0")
        os.makedirs(os.path.join(source, "debian"))
        os.makedirs(os.path.join(tmp, "include"))
        os.symlink(source, os.path.join(tmp, "include", "cryptopp"))
        with open(os.path.join(source, "debian", "changelog"), "w", encoding="utf-8") as f:
            f.write(f"libcrypto++ ({cryptopp}) unstable; urgency=medium\n\n  * x\n\n"
                    " -- X <x@example.org>  Thu, 01 Jan 2026 00:00:00 +0000\n")
        facts("cryptopp_include", os.path.join(tmp, "include"))
        refuses("a Crypto++ source folder that its changelog contradicts")


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
