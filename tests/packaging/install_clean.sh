#!/bin/bash
# Installs the Debian packages into a clean Debian 12 system (mmdebstrap,
# minbase) with apt, so that apt resolves the packages' declared
# dependencies and nothing else. First the command-line package alone: what
# it pulls in, and every command there, with no Qt library on the system.
# Then the window package: the window under Xvfb. Then the upgrade from the
# earlier one-package layout, and removal, which must leave nothing of either
# package. Needs root.
# Usage: install_clean.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
# shellcheck source=tests/packaging/debian_root.sh
. "$(dirname "$0")/debian_root.sh"
velmora_root_or_skip
work="$(mktemp -d "${TMPDIR:-/var/tmp}/velmora-clean.XXXXXX")"
root="$work/root"
# shellcheck source=scripts/x11.sh
. "$(dirname "$0")/../../scripts/x11.sh"
velmora_xvfb_pid=""
cleanup() {
  [ -z "$velmora_xvfb_pid" ] || kill "$velmora_xvfb_pid" 2>/dev/null || true
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT

# shellcheck source=tests/support/checks.sh
. "$(dirname "$0")/../support/checks.sh"

(cd "$build" && cpack -G DEB -B "$work/pkg" >/dev/null)
cli="$(ls "$work"/pkg/velmora-inspector_*.deb)"
gui="$(ls "$work"/pkg/velmora-inspector-gui_*.deb)"

# The base system, made afresh on every run: it lives only as long as this test.
echo "making a minimal Debian 12 system in $root"
velmora_make_root "$root"
inside_exec() { velmora_inside_exec "$root" "$@"; }
inside() { (inside_exec "$@"); }

cp "$cli" "$gui" "$root/tmp/"
inside apt-get update -qq
# shellcheck disable=SC2016  # (dpkg-query's field, not the shell's)
packages() { inside dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | sed -n 's/^ii  *//p' | sort; }
before="$(packages)"
if inside env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "/tmp/$(basename "$cli")" >"$work/apt.log" 2>&1; then
  ok "apt installs the command-line package and what it declares"
else
  cat "$work/apt.log"
  fail "apt could not install the command-line package"
  exit 1
fi
# What the command line costs a server: Crypto++ is linked in, so nothing
# beyond minbase should come with it but Debian's QR code library (tens of
# kilobytes, needing only libc), which Debian has as a shared library alone.
pulled="$(comm -13 <(echo "$before") <(packages) | grep -vx -e velmora-inspector -e libqrencode4 || true)"
echo "the command-line package pulled in $(grep -c . <<<"$pulled" || true) packages beyond minbase${pulled:+: $(echo "$pulled" | tr '\n' ' ')}"
if [ -z "$pulled" ]; then ok "the command-line package pulls in nothing"; else fail "the command-line package pulled in: $pulled"; fi
files="$(inside dpkg-query -L velmora-inspector)"

key=TryOnly12345678
if inside env HARDWARE_SEAL_KEY=$key velmora-inspector --name clean-system --description "minbase" --output /tmp/clean.si >"$work/run.log" 2>&1 &&
   [ -s "$root/tmp/clean.si" ]; then
  ok "a batch inspection writes its file"
else
  cat "$work/run.log"
  fail "the batch inspection failed"
fi
if inside velmora-inspector --show /tmp/clean.si >"$work/show.log" 2>&1 && grep -q "clean-system" "$work/show.log"; then
  ok "--show reads the file"
else
  cat "$work/show.log"
  fail "--show did not read the file"
fi
if inside velmora-inspector --probe --json >"$work/probe.log" 2>&1 && grep -q '"CPU"' "$work/probe.log"; then
  ok "--probe inspects the machine"
else
  cat "$work/probe.log"
  fail "--probe did not inspect the machine"
fi
if inside env HARDWARE_SEAL_KEY=$key velmora-inspector --check /tmp/clean.si >"$work/check.log" 2>&1; then
  ok "--check finds the machine matches its file"
else
  cat "$work/check.log"
  fail "--check did not match the machine's own file"
fi
qt="$(packages | grep -i 'qt' || true)"
if [ -z "$qt" ]; then ok "no Qt package is installed"; else fail "Qt packages came with the command line: $qt"; fi
if inside sh -c 'ldconfig -p | grep -qi libqt'; then fail "a Qt library is on the system"; fi
status=0
inside env DISPLAY=:0 velmora-inspector >"$work/nogui.log" 2>&1 || status=$?
if [ "$status" = 69 ] && grep -q "velmora-inspector-gui" "$work/nogui.log"; then
  ok "without the window package, the program names it (status 69)"
else
  cat "$work/nogui.log"
  fail "without the window package: status $status"
fi

if inside env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "/tmp/$(basename "$gui")" >"$work/apt-gui.log" 2>&1; then
  ok "apt installs the window package and what it declares"
else
  cat "$work/apt-gui.log"
  fail "apt could not install the window package"
  exit 1
fi
files="$files
$(inside dpkg-query -L velmora-inspector-gui)"

# The window, on an Xvfb of the host whose socket the system sees.
velmora_xvfb 800x600x24
inside_exec env DISPLAY="$DISPLAY" velmora-inspector >"$work/window.log" 2>&1 &
app=$!
window="$(velmora_window "Велмора хардуерен инспектор" "$app" || true)"
if [ -n "$window" ]; then
  ok "the window opens with its caption"
else
  cat "$work/window.log"
  fail "no window captioned Велмора хардуерен инспектор"
fi
# The program runs in a process namespace of its own, whose parent ignores
# SIGTERM: killing that parent takes the namespace and the program with it.
kill -KILL "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true

# The manual page, read with man-db installed for the purpose.
inside env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends man-db >/dev/null 2>&1
if inside env MANPAGER=cat COLUMNS=80 man velmora-inspector >"$work/man.log" 2>&1 &&
   grep -q "^VELMORA-INSPECTOR(1)" "$work/man.log"; then
  ok "man velmora-inspector shows the manual"
else
  fail "man velmora-inspector does not show the manual"
fi

# Removal leaves nothing of either package.
inside env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq velmora-inspector-gui velmora-inspector >/dev/null 2>&1
left=""
while read -r path; do
  [ -n "$path" ] || continue
  # Shared folders (/usr, /usr/share/...) stay; everything of ours goes.
  if [ -e "$root$path" ] && { [ ! -d "$root$path" ] || [[ "$path" == *velmora* ]]; }; then
    left="$left $path"
  fi
done <<<"$files"
for package in velmora-inspector velmora-inspector-gui; do
  if inside dpkg-query -W "$package" >/dev/null 2>&1; then left="$left ($package is still known to dpkg)"; fi
done
if [ -z "$left" ]; then ok "removal leaves nothing of the package"; else fail "left after removal:$left"; fi
after="$(packages)"
[ "$(comm -23 <(echo "$before") <(echo "$after") | wc -l)" = 0 ] || fail "installing and removing took away packages of the base system"

# The upgrade from the one-package layout of 1.0.0, whose package held the
# window module too: a stand-in of that package, made here. The window
# package is unpacked over it first, the order in which only Replaces lets
# dpkg take over the module's file, then apt brings both to the new version.
module="$(dpkg-deb -c "$gui" | sed -n 's|.* \./\(.*/velmora-window\.so\)$|\1|p')"
old="$work/old"
mkdir -p "$old/DEBIAN" "$old/usr/bin" "$old/$(dirname "$module")"
printf '#!/bin/sh\necho velmora-inspector 1.0.0\n' >"$old/usr/bin/velmora-inspector"
chmod 0755 "$old/usr/bin/velmora-inspector"
echo "the window module of 1.0.0" >"$old/$module"
cat >"$old/DEBIAN/control" <<CONTROL
Package: velmora-inspector
Version: 1.0.0
Architecture: $(dpkg-deb -f "$cli" Architecture)
Maintainer: Velmora <support@velmora.invalid>
Description: hardware inspector for Velmora licences (the one-package layout)
CONTROL
dpkg-deb --build --root-owner-group "$old" "$root/tmp/old.deb" >/dev/null
inside dpkg -i /tmp/old.deb >/dev/null
if inside dpkg --auto-deconfigure --unpack "/tmp/$(basename "$gui")" >"$work/upgrade.log" 2>&1 &&
   inside env DEBIAN_FRONTEND=noninteractive apt-get install -f -y -qq --no-install-recommends \
     "/tmp/$(basename "$cli")" "/tmp/$(basename "$gui")" >>"$work/upgrade.log" 2>&1 &&
   [ "$(inside dpkg-query -S "/$module" | cut -d: -f1)" = velmora-inspector-gui ] &&
   inside velmora-inspector --version | grep -q "$(dpkg-deb -f "$cli" Version)"; then
  ok "apt upgrades from the one-package layout, the module going to the window package"
else
  cat "$work/upgrade.log"
  fail "the upgrade from the one-package layout failed"
fi
inside env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq velmora-inspector-gui velmora-inspector >/dev/null 2>&1
[ ! -e "$root/$module" ] || fail "the module is left after the upgraded packages are purged"

checks_done "clean system test"
