#!/bin/bash
# Builds the two Debian packages from a build tree (the command line, and
# the window) and checks what they hold.
set -euo pipefail
build="$1"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
cli="$(ls "$out"/velmora-inspector_*.deb)"
gui="$(ls "$out"/velmora-inspector-gui_*.deb)"
# shellcheck source=tests/support/checks.sh
. "$(dirname "$0")/../support/checks.sh"
# Checks that each listed file is in the package, given as "package file...".
holds() {
  local deb="$1" contents
  shift
  contents="$(dpkg-deb -c "$deb")"
  for f in "$@"; do
    grep -q " $f\$" <<<"$contents" || fail "missing from $(basename "$deb"): $f"
  done
}
holds "$cli" ./usr/bin/velmora-inspector \
             ./usr/share/man/man1/velmora-inspector.1.gz \
             ./usr/share/bash-completion/completions/velmora-inspector \
             ./usr/share/doc/velmora-inspector/copyright \
             ./usr/share/doc/velmora-inspector/changelog.gz \
             ./usr/share/doc/velmora-inspector/privacy.md
holds "$gui" ./usr/share/applications/velmora-inspector.desktop \
             ./usr/share/icons/hicolor/scalable/apps/velmora-inspector.svg \
             ./usr/share/icons/hicolor/48x48/apps/velmora-inspector.png \
             ./usr/share/icons/hicolor/256x256/apps/velmora-inspector.png \
             ./usr/share/metainfo/invalid.velmora.Inspector.metainfo.xml \
             ./usr/share/lintian/overrides/velmora-inspector-gui \
             ./usr/share/doc/velmora-inspector-gui/copyright \
             ./usr/share/doc/velmora-inspector-gui/changelog.gz
grep -q "/velmora-inspector/velmora-window.so\$" <<<"$(dpkg-deb -c "$gui")" ||
  fail "missing from the window package: the module"
if grep -qE 'velmora-window|applications/|icons/|metainfo/' <<<"$(dpkg-deb -c "$cli")"; then
  fail "the command-line package holds parts of the window"
fi

version="$(dpkg-deb -f "$cli" Version)"
depends="$(dpkg-deb -f "$cli" Depends)"
for d in libblkid1 libc6 libqrencode4 zlib1g; do
  grep -q "$d" <<<"$depends" || fail "missing dependency of the command line: $d (Depends: $depends)"
done
if grep -qiE 'qt|libx|xcb|font|libgl|wayland' <<<"$depends"; then
  fail "the command-line package depends on a desktop package: $depends"
fi
depends="$(dpkg-deb -f "$gui" Depends)"
for d in "velmora-inspector (= $version)" libqt6widgets6 qt6-qpa-plugins qt6-translations-l10n fonts-dejavu-core; do
  grep -qF "$d" <<<"$depends" || fail "missing dependency of the window: $d (Depends: $depends)"
done
# The module came in the program's package once: apt moves it over.
for field in Breaks Replaces; do
  [ "$(dpkg-deb -f "$gui" "$field")" = "velmora-inspector (<< 1.1.0)" ] ||
    fail "the window package's $field is not velmora-inspector (<< 1.1.0)"
done

dpkg-deb -x "$cli" "$out/cli"
dpkg-deb -x "$cli" "$out/root"
dpkg-deb -x "$gui" "$out/root"
# The man page carries the package's version.
zcat "$out/root/usr/share/man/man1/velmora-inspector.1.gz" | head -1 | grep -q "\"velmora-inspector $version\"" ||
  fail "the man page does not name version $version"
# With both packages the unpacked program finds its window module: the window
# runs until stopped. With the command line alone it says which package to
# install, with status 69.
status=0
QT_QPA_PLATFORM=offscreen timeout 3 "$out/root/usr/bin/velmora-inspector" >/dev/null 2>&1 || status=$?
[ $status -eq 124 ] || fail "the packaged program did not open its window (status $status)"
status=0
QT_QPA_PLATFORM=offscreen timeout 3 "$out/cli/usr/bin/velmora-inspector" >/dev/null 2>"$out/alone" || status=$?
{ [ $status -eq 69 ] && grep -q velmora-inspector-gui "$out/alone"; } ||
  { fail "the command line alone did not name the window's package (status $status)"; cat "$out/alone"; }

# Debian's own checks: lintian with no errors or warnings, the desktop entry
# and the AppStream metadata valid.
bash "$(dirname "$0")/lintian_check.sh" "$cli" "$gui" || fail "lintian"
if ! desktop-file-validate "$out/root/usr/share/applications/velmora-inspector.desktop" >"$out/desktop" 2>&1 ||
   [ -s "$out/desktop" ]; then
  fail "desktop-file-validate:"; cat "$out/desktop"
fi
if ! appstreamcli validate --no-net --explain "$out/root/usr/share/metainfo/invalid.velmora.Inspector.metainfo.xml" >"$out/appstream" 2>&1 ||
   grep -qE '^[EW]: ' "$out/appstream"; then
  fail "appstreamcli validate:"; cat "$out/appstream"
fi

# Reproducible: packed again a second later, the packages have the same bytes.
sleep 1
(cd "$build" && cpack -G DEB -B "$out/again" >/dev/null)
for deb in "$cli" "$gui"; do
  cmp -s "$deb" "$out/again/$(basename "$deb")" || fail "a second build of $(basename "$deb") differs from the first"
done

[ "$failed" != 0 ] || ok "$(basename "$cli") and $(basename "$gui") hold what they should"
checks_done "debian packages"
