#!/bin/bash
# The bills of materials, made as scripts/release.sh makes them, one per
# package: each is valid CycloneDX 1.6 by the library's own validator,
# describes its package (tests/packaging/sbom_check.py: every library the
# linkers' maps show linked in, Crypto++ at the version dpkg-query reports,
# the header-only libraries, the declared dependencies), and comes out the
# same twice; a trial release's names what was not committed. Then the
# checks themselves: a document with Crypto++'s version changed, a
# component left out or another package's hash fails them, an invalid one
# fails the validator, and sbom.js refuses a build whose facts do not hold.
#
#   tests/packaging/sbom_test.sh linux BUILD     the two .debs, packed from BUILD
#   tests/packaging/sbom_test.sh windows BUILD   BUILD's MSI and .zip
#
# Skips (77) where the CycloneDX library cannot be installed (no node or
# npm, or npm cannot reach its registry).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
# shellcheck source=packaging/sbom/tool.sh
. "$root/packaging/sbom/tool.sh"
# shellcheck source=scripts/build-info.sh
. "$root/scripts/build-info.sh"
[ $# = 2 ] || { echo "usage: sbom_test.sh linux|windows BUILD" >&2; exit 64; }
mode="$1"
build="$(cd "$2" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
# shellcheck source=tests/support/checks.sh
. "$root/tests/support/checks.sh"

status=0
velmora_sbom_tool "$build/sbom-tool" 2>"$tmp/tool.log" || status=$?
if [ "$status" = 77 ]; then
  cat "$tmp/tool.log"
  checks_skip "sbom test" "the CycloneDX library cannot be installed here (above)"
fi
[ "$status" = 0 ] || { cat "$tmp/tool.log"; exit "$status"; }

export SOURCE_DATE_EPOCH=1700000000
unset VELMORA_RELEASE_UNCOMMITTED
arch="$(dpkg --print-architecture)"
cryptopp="$(dpkg-query -W -f='${Version}' "libcrypto++-dev:$arch")"
# Each package as "KIND|FILE|MAPS (space-separated)|HEADER PACKAGES".
packages=()
case "$mode" in
  linux)
    (cd "$build" && cpack -G DEB -B "$tmp/debs" >/dev/null)
    packages=("deb|$(ls "$tmp"/debs/velmora-inspector_*.deb)|$build/app/velmora-inspector.map|libcli11-dev nlohmann-json3-dev"
              "deb-gui|$(ls "$tmp"/debs/velmora-inspector-gui_*.deb)|$build/app/velmora-window.so.map|")
    ;;
  windows)
    maps="$build/app/velmora-inspector.exe.map $build/app/velmora-inspector.com.map"
    packages=("msi|$(ls "$build"/velmora-inspector-*.msi)|$maps|libcli11-dev nlohmann-json3-dev"
              "zip|$(ls "$build"/velmora-inspector-*-win32.zip)|$maps|libcli11-dev nlohmann-json3-dev")
    ;;
  *) echo "usage: sbom_test.sh linux|windows BUILD" >&2; exit 64 ;;
esac

for entry in "${packages[@]}"; do
  IFS='|' read -r kind file maps headers <<<"$entry"
  name="$(basename "$file")"
  doc="$tmp/$name.cdx.json"
  if velmora_sbom "$build/sbom-tool" make "$kind" "$file" "$doc" "$build" 2>"$tmp/make.log"; then ok; else
    fail "sbom.js make $kind $name:"; sed 's/^/  | /' "$tmp/make.log"; continue
  fi
  if velmora_sbom "$build/sbom-tool" validate "$doc" >"$tmp/validate.log" 2>&1; then ok; else
    fail "the library's validator rejects the document of $name:"; sed 's/^/  | /' "$tmp/validate.log"
  fi
  args=(--sbom "$doc" --package "$file" --build "$build" --cryptopp "$cryptopp")
  for m in $maps; do args+=(--map "$m"); done
  for h in $headers; do args+=(--header "$h"); done
  if [ "$kind" = deb ] || [ "$kind" = deb-gui ]; then
    while IFS= read -r d; do [ -n "$d" ] && args+=(--depends "$d"); done < <(dpkg-deb -f "$file" Depends | sed 's/, /\n/g')
  fi
  if python3 "$root/tests/packaging/sbom_check.py" "${args[@]}" >"$tmp/check.log"; then ok; else
    fail "the document of $name does not describe the package:"; sed 's/^/  | /' "$tmp/check.log"
  fi
  # One package, one document: made again it has the same bytes, and the
  # time is the sources' (SOURCE_DATE_EPOCH), not the clock's.
  velmora_sbom "$build/sbom-tool" make "$kind" "$file" "$doc.again" "$build" 2>/dev/null || true
  if cmp -s "$doc" "$doc.again" && grep -q '"timestamp": "2023-11-14T22:13:20.000Z"' "$doc"; then ok; else
    fail "the document of $name is not the same when made again, or its time is not SOURCE_DATE_EPOCH's"
  fi
  if [ -z "${first_doc:-}" ]; then first_doc="$doc" first_args=("${args[@]}"); fi
done

# A trial's document (release.sh --allow-dirty) names what was not
# committed in its metadata, and is otherwise the release's; a release's
# says nothing of it.
IFS='|' read -r kind file _ <<<"${packages[0]}"
VELMORA_RELEASE_UNCOMMITTED="packaging/sbom/sbom.js scripts/release.sh" \
  velmora_sbom "$build/sbom-tool" make "$kind" "$file" "$tmp/trial.json" "$build" 2>/dev/null || true
if python3 -c 'import json, sys
d, t = (json.load(open(f)) for f in sys.argv[1:])
assert "properties" not in d["metadata"], d["metadata"]
assert t["metadata"].pop("properties") == [
    {"name": "velmora:uncommitted-changes", "value": "packaging/sbom/sbom.js scripts/release.sh"}]
assert t == d' "$first_doc" "$tmp/trial.json" 2>"$tmp/trial.log"; then ok; else
  fail "a trial's document does not name its uncommitted changes as the property velmora:uncommitted-changes:"
  sed 's/^/  | /' "$tmp/trial.log"
fi

# ---- The checks can fail.
# doctor EDIT: the first document with EDIT (Python, on the dict d) applied.
doctor() {
  python3 -c 'import json, sys
d = json.load(open(sys.argv[1]))
exec(sys.argv[2])
json.dump(d, open(sys.argv[3], "w"), indent=2)' "$first_doc" "$1" "$tmp/doctored.json"
}
rest=("${first_args[@]:2}")
while IFS='|' read -r what edit; do
  doctor "$edit"
  if python3 "$root/tests/packaging/sbom_check.py" --sbom "$tmp/doctored.json" "${rest[@]}" >/dev/null; then
    fail "sbom_check.py accepts a document with $what"
  else ok; fi
done <<'CASES'
Crypto++ at another version|[c.update(version="8.6.0-2") for c in d["components"] if c["name"] == "Crypto++"]
every component but Crypto++ left out|d["components"] = [c for c in d["components"] if c["name"] == "Crypto++"]
Crypto++ twice|d["components"] += [c for c in d["components"] if c["name"] == "Crypto++"]
another package's hash|d["metadata"]["component"]["hashes"][0]["content"] = "0" * 64
CASES
doctor 'd["components"][0]["type"] = "no-such-type"'
if velmora_sbom "$build/sbom-tool" validate "$tmp/doctored.json" >/dev/null 2>&1; then
  fail "the validator accepts a component of no CycloneDX type"
else ok; fi

# sbom.js refuses facts that do not hold, and then writes nothing.
IFS='|' read -r kind file _ <<<"${packages[0]}"
fake="$tmp/fake-build"
mkdir -p "$fake/generated"
refuses() {
  local what="$1" status=0
  shift
  rm -f "$tmp/refused.json"
  velmora_sbom "$build/sbom-tool" make "$@" "$tmp/refused.json" "$fake" >/dev/null 2>&1 || status=$?
  if [ "$status" = 1 ] && [ ! -e "$tmp/refused.json" ]; then ok; else
    fail "sbom.js with $what: status $status$([ -e "$tmp/refused.json" ] && echo ', and it wrote a document')"
  fi
}
facts() { grep -v "^$1=" "$build/generated/velmora-build.txt" >"$fake/generated/velmora-build.txt"; echo "$1=$2" >>"$fake/generated/velmora-build.txt"; }
facts version 0.0.1
refuses "a build of another version" "$kind" "$file"
facts version "$(velmora_build_value "$build" version)"
refuses "a kind of package it does not know" rar "$file"
if [ "$mode" = linux ]; then
  : >"$tmp/libcrypto++.a"
  facts cryptopp_library "$tmp/libcrypto++.a"
  refuses "a Crypto++ library no Debian package holds" "$kind" "$file"
else
  # A source folder whose name is not the version its changelog gives.
  mkdir -p "$tmp/include" "$tmp/src/libcrypto++-8.9.0/debian"
  ln -s "$tmp/src/libcrypto++-8.9.0" "$tmp/include/cryptopp"
  printf 'libcrypto++ (%s) unstable; urgency=medium\n\n  * x\n\n -- X <x@example.org>  Thu, 01 Jan 2026 00:00:00 +0000\n' "$cryptopp" \
    >"$tmp/src/libcrypto++-8.9.0/debian/changelog"
  facts cryptopp_include "$tmp/include"
  refuses "a Crypto++ source folder that its changelog contradicts" "$kind" "$file"
fi

checks_done "sbom test"
