#!/usr/bin/env python3
"""packaging/manifest.py: a manifest not of its form, or an entry that
names a file elsewhere than beside it, stops each command with status 1
and changes nothing; add replaces an entry of the same name; collect copies
the packages and their entries, or nothing where one is missing; files
lists by kind."""

import json
import os
import subprocess
import sys
import tempfile

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "packaging", "manifest.py")
ENTRY = {"file": "p.deb", "kind": "deb", "architecture": "amd64", "build": "/b"}

# Manifests that every command refuses: what is wrong, and the text.
REFUSED = [
    ("no JSON", '{"packages": ['),
    ("a list at the top", json.dumps([ENTRY])),
    ("another key beside packages", json.dumps({"packages": [], "more": 1})),
    ("an entry that is no object", json.dumps({"packages": ["p.deb"]})),
    ("an entry without its build", json.dumps({"packages": [{k: v for k, v in ENTRY.items() if k != "build"}]})),
    ("an entry with a field more", json.dumps({"packages": [{**ENTRY, "extra": "x"}]})),
    ("a number for a text", json.dumps({"packages": [{**ENTRY, "architecture": 64}]})),
    ("an empty file", json.dumps({"packages": [{**ENTRY, "file": ""}]})),
    ("a file in a folder above", json.dumps({"packages": [{**ENTRY, "file": "../p.deb"}]})),
    ("a file by its absolute path", json.dumps({"packages": [{**ENTRY, "file": "/etc/passwd"}]})),
    ("the parent folder", json.dumps({"packages": [{**ENTRY, "file": ".."}]})),
    ("the manifest itself", json.dumps({"packages": [{**ENTRY, "file": "packages.json"}]})),
    ("a line break in a name", json.dumps({"packages": [{**ENTRY, "file": "p.deb\nq.deb"}]})),
    ("a kind no bill of materials knows", json.dumps({"packages": [{**ENTRY, "kind": "rar"}]})),
    ("a build tree by a relative path", json.dumps({"packages": [{**ENTRY, "build": "build"}]})),
    ("a file listed twice", json.dumps({"packages": [ENTRY, ENTRY]})),
    ("bytes that are no UTF-8", b'{"packages": [{"file": "\xff"}]}'),
]

failed = passed = 0


def check(ok, message):
    global failed, passed
    if ok:
        passed += 1
    else:
        failed += 1
        print(f"FAIL: {message}")


def run(*args):
    out = subprocess.run([sys.executable, SCRIPT, *args], capture_output=True, text=True)
    return out.returncode, out.stdout, out.stderr


def write(path, data):
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def read(path):
    with open(path, "rb") as f:
        return f.read()


def tree(folder):
    return {name: read(os.path.join(folder, name)) for name in sorted(os.listdir(folder))}


with tempfile.TemporaryDirectory() as tmp:
    bad, good, into = (os.path.join(tmp, d) for d in ("bad", "good", "into"))
    for d in (bad, good, into):
        os.mkdir(d)
    write(os.path.join(bad, "p.deb"), "package")
    write(os.path.join(into, "packages.json"), json.dumps({"packages": [{**ENTRY, "file": "old.rpm", "kind": "rpm"}]}))
    write(os.path.join(into, "old.rpm"), "old")
    for what, text in REFUSED:
        manifest = os.path.join(bad, "packages.json")
        write(manifest, text)
        before = tree(into), tree(bad)
        results = [run("files", manifest), run("collect", manifest, os.path.join(into, "packages.json")),
                   run("add", manifest, os.path.join(bad, "p.deb"), "deb", "amd64", "/b")]
        statuses = [status for status, _, _ in results]
        said = all(err.startswith("manifest.py: ") for _, _, err in results)
        check(statuses == [1, 1, 1] and said and results[0][1] == "" and (tree(into), tree(bad)) == before,
              f"a manifest with {what}: statuses {statuses}, {[e for _, _, e in results]}")

    # add: a new manifest, an entry replaced by name, the others kept in order.
    manifest = os.path.join(good, "packages.json")
    for name in ("a.deb", "b.deb"):
        write(os.path.join(good, name), name)
    for args in [("a.deb", "deb", "amd64", "/b1"), ("b.deb", "deb-gui", "amd64", "/b1"), ("a.deb", "deb", "arm64", "/b2")]:
        status, _, err = run("add", manifest, os.path.join(good, args[0]), *args[1:])
        check(status == 0, f"add {args}: status {status}: {err}")
    want = {"packages": [{"file": "b.deb", "kind": "deb-gui", "architecture": "amd64", "build": "/b1"},
                         {"file": "a.deb", "kind": "deb", "architecture": "arm64", "build": "/b2"}]}
    check(json.loads(read(manifest)) == want, f"after three adds: {read(manifest)!r}")
    for args, why in [(("missing.deb", "deb", "amd64", "/b"), "a package that is not there"),
                      (("a.deb", "tar", "amd64", "/b"), "an unknown kind"),
                      (("a.deb", "deb", "", "/b"), "no architecture"),
                      (("a.deb", "deb", "amd64", "relative"), "a relative build tree")]:
        before = read(manifest)
        status, _, _ = run("add", manifest, os.path.join(good, args[0]), *args[1:])
        check(status == 1 and read(manifest) == before, f"add with {why}: status {status}")

    # files: every entry, or those of the kinds asked.
    for kinds, want in [((), "b.deb\na.deb\n"), (("deb",), "a.deb\n"), (("msi", "deb-gui"), "b.deb\n"), (("zip",), "")]:
        status, out, _ = run("files", manifest, *kinds)
        check(status == 0 and out == want, f"files {kinds}: {out!r}, not {want!r}")

    # collect: the packages copied and their entries merged, the other kept.
    status, _, err = run("collect", manifest, os.path.join(into, "packages.json"))
    merged = json.loads(read(os.path.join(into, "packages.json")))["packages"]
    check(status == 0 and [e["file"] for e in merged] == ["old.rpm", "b.deb", "a.deb"]
          and read(os.path.join(into, "a.deb")) == b"a.deb" and read(os.path.join(into, "b.deb")) == b"b.deb",
          f"collect: status {status} {err}, {merged}")
    # ... and nothing at all where a package it lists is missing.
    os.remove(os.path.join(good, "a.deb"))
    os.remove(os.path.join(into, "b.deb"))
    before = tree(into)
    status, _, _ = run("collect", manifest, os.path.join(into, "packages.json"))
    check(status == 1 and tree(into) == before, f"collect with a package missing: status {status}, or it copied")

print(f"manifest test: {passed} passed, {failed} failed")
print(f"checks: manifest-test {passed} {failed} 0")
sys.exit(1 if failed else 0)
