#!/bin/bash
# Checks the Windows download made by cpack -G ZIP in the Windows build:
# it unpacks, holds exactly the 32-bit program, its console companion and
# the README's Windows section (CR LF text), every file time is SOURCE_DATE_EPOCH, and two
# packings, the second after touching the inputs and in another time zone,
# give the same bytes.
#
#   tests/windows/check_zip.sh BUILD_WIN
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "$1" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

pack() { (cd "$build" && TZ="$2" timeout 300 cpack -G ZIP -B "$tmp/$1" >"$tmp/$1.log" 2>&1) || { cat "$tmp/$1.log" >&2; exit 1; }; }
pack one UTC
touch "$build/package/velmora-inspector.exe" "$build/package/velmora-inspector.com" "$build/README-Windows.txt"
pack two Asia/Tokyo
a="$(ls "$tmp"/one/velmora-inspector-*-win32.zip)"
b="$(ls "$tmp"/two/velmora-inspector-*-win32.zip)"
cmp "$a" "$b" || { echo "FAIL: two packings of the same build differ" >&2; exit 1; }
echo "ok: two packings give the same bytes ($(basename "$a"), $(stat -c %s "$a") bytes)"

epoch="${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}"
python3 - "$a" "$root/README.md" "$tmp/unpacked" "$epoch" <<'PY'
import os, struct, sys, time, zipfile
path, readme, out, epoch = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
z = zipfile.ZipFile(path)
assert z.testzip() is None, "a member's CRC is wrong"
names = sorted(z.namelist())
assert names == ["README-Windows.txt", "velmora-inspector.com", "velmora-inspector.exe"], names
want = time.gmtime(epoch)[:6]
for info in z.infolist():
    # DOS times hold even seconds.
    assert info.date_time[:5] == want[:5] and abs(info.date_time[5] - want[5]) <= 1, (info.filename, info.date_time, want)
z.extractall(out)

# The optional header's Subsystem: 2 a window program, 3 a console one.
for name, subsystem in (("velmora-inspector.exe", 2), ("velmora-inspector.com", 3)):
    exe = open(os.path.join(out, name), "rb").read()
    assert exe[:2] == b"MZ", name + ": not an MZ image"
    pe = struct.unpack_from("<I", exe, 0x3C)[0]
    assert exe[pe:pe + 4] == b"PE\0\0", name + ": no PE header"
    machine, = struct.unpack_from("<H", exe, pe + 4)
    magic, = struct.unpack_from("<H", exe, pe + 24)
    assert machine == 0x14C and magic == 0x10B, "%s: not a 32-bit i386 image (%#x, %#x)" % (name, machine, magic)
    got, = struct.unpack_from("<H", exe, pe + 24 + 68)
    assert got == subsystem, "%s: subsystem %d, not %d" % (name, got, subsystem)

text = open(os.path.join(out, "README-Windows.txt"), "rb").read()
assert text.startswith(b"\xef\xbb\xbf## The Windows build\r\n"), text[:40]
assert b"\n" not in text.replace(b"\r\n", b"") and b"\r" not in text.replace(b"\r\n", b""), "a line not ended by CR LF"
body = open(readme, encoding="utf-8").read()
start = body.index("\n## The Windows build\n") + 1
end = body.find("\n## ", start)
section = body[start:end if end != -1 else None].strip()
assert text[3:].decode("utf-8") == section.replace("\n", "\r\n") + "\r\n", "not the README's Windows section"
print("ok: it unpacks to velmora-inspector.exe (PE32, i386, GUI), velmora-inspector.com"
      " (PE32, i386, console) and README-Windows.txt"
      " (the README's Windows section, %d lines, CR LF), dated %s UTC"
      % (text.count(b"\r\n"), time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(epoch))))
PY
echo "zip check: passed"
