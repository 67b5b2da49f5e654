#!/bin/bash
# Checks the Windows download made by cpack -G ZIP in the Windows build:
# two packings, the second after touching the inputs and in another time
# zone, give the same bytes; then check_zip.py checks that it unpacks,
# holds exactly the 32-bit program, its console companion and
# README-Windows.txt (the marked part of docs/windows.md, CR LF text, naming
# no build script), and that every file time is SOURCE_DATE_EPOCH.
#
#   tests/windows/check_zip.sh BUILD_WIN
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "$1" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
# shellcheck source=tests/support/checks.sh
. "$root/tests/support/checks.sh"

pack() { (cd "$build" && TZ="$2" timeout 300 cpack -G ZIP -B "$tmp/$1" >"$tmp/$1.log" 2>&1) || { cat "$tmp/$1.log" >&2; exit 1; }; }
pack one UTC
touch "$build/package/velmora-inspector.exe" "$build/package/velmora-inspector.com" "$build/README-Windows.txt"
pack two Asia/Tokyo
a="$(ls "$tmp"/one/velmora-inspector-*-win32.zip)"
b="$(ls "$tmp"/two/velmora-inspector-*-win32.zip)"
cmp "$a" "$b" || { echo "FAIL: two packings of the same build differ" >&2; exit 1; }
ok "two packings give the same bytes ($(basename "$a"), $(stat -c %s "$a") bytes)"

epoch="${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}"
python3 "$root/tests/windows/check_zip.py" "$a" "$root/docs/windows.md" "$tmp/unpacked" "$epoch"
ok "the download unpacks to its three files, each as it should be"
checks_done "zip check"
