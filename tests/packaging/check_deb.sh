#!/bin/bash
# Builds the Debian package from a build tree and checks what it holds.
set -euo pipefail
build="$1"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
deb="$(ls "$out"/*.deb)"
contents="$(dpkg-deb -c "$deb")"
fail=0
for f in ./usr/bin/velmora-inspector \
         ./usr/share/applications/velmora-inspector.desktop \
         ./usr/share/icons/hicolor/scalable/apps/velmora-inspector.svg \
         ./usr/share/icons/hicolor/48x48/apps/velmora-inspector.png \
         ./usr/share/icons/hicolor/256x256/apps/velmora-inspector.png \
         ./usr/share/man/man1/velmora-inspector.1; do
  grep -q " $f\$" <<<"$contents" || { echo "missing from the package: $f"; fail=1; }
done
depends="$(dpkg-deb -f "$deb" Depends)"
for d in libqt6widgets6 libcrypto++8 libblkid1; do
  grep -q "$d" <<<"$depends" || { echo "missing dependency: $d (Depends: $depends)"; fail=1; }
done
if [ $fail -eq 0 ]; then echo "package ok: $(basename "$deb")"; fi
exit $fail
