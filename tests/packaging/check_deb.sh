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
         ./usr/share/man/man1/velmora-inspector.1.gz \
         ./usr/share/metainfo/invalid.velmora.Inspector.metainfo.xml \
         ./usr/share/doc/velmora-inspector/copyright \
         ./usr/share/doc/velmora-inspector/changelog.gz; do
  grep -q " $f\$" <<<"$contents" || { echo "missing from the package: $f"; fail=1; }
done
grep -q "/velmora-inspector/velmora-window.so\$" <<<"$contents" || { echo "missing from the package: the window module"; fail=1; }
depends="$(dpkg-deb -f "$deb" Depends)"
for d in libqt6widgets6 libblkid1 qt6-qpa-plugins qt6-translations-l10n fonts-dejavu-core; do
  grep -q "$d" <<<"$depends" || { echo "missing dependency: $d (Depends: $depends)"; fail=1; }
done
dpkg-deb -x "$deb" "$out/root"
# The man page carries the package's version.
version="$(dpkg-deb -f "$deb" Version)"
zcat "$out/root/usr/share/man/man1/velmora-inspector.1.gz" | head -1 | grep -q "\"velmora-inspector $version\"" ||
  { echo "the man page does not name version $version"; fail=1; }
# The unpacked program finds its window module: with it the window runs until
# stopped; without it the program would exit at once with status 1.
status=0
QT_QPA_PLATFORM=offscreen timeout 3 "$out/root/usr/bin/velmora-inspector" >/dev/null 2>&1 || status=$?
[ $status -eq 124 ] || { echo "the packaged program did not open its window (status $status)"; fail=1; }

# Debian's own checks: lintian with no errors or warnings, the desktop entry
# and the AppStream metadata valid.
lintian --no-tag-display-limit --suppress-tags running-with-root-privileges "$deb" >"$out/lintian" 2>&1 || true
if grep -qE '^[EW]: ' "$out/lintian"; then
  echo "lintian:"; grep -E '^[EW]: ' "$out/lintian"; fail=1
fi
desktop-file-validate "$out/root/usr/share/applications/velmora-inspector.desktop" >"$out/desktop" 2>&1 || true
[ ! -s "$out/desktop" ] || { cat "$out/desktop"; fail=1; }
if ! appstreamcli validate --no-net --explain "$out/root/usr/share/metainfo/invalid.velmora.Inspector.metainfo.xml" >"$out/appstream" 2>&1 ||
   grep -qE '^[EW]: ' "$out/appstream"; then
  cat "$out/appstream"; fail=1
fi

# Reproducible: packed again a second later, the package has the same bytes.
sleep 1
(cd "$build" && cpack -G DEB -B "$out/again" >/dev/null)
cmp -s "$deb" "$out/again/$(basename "$deb")" || { echo "a second build of the package differs from the first"; fail=1; }

if [ $fail -eq 0 ]; then echo "package ok: $(basename "$deb")"; fi
exit $fail
