#!/bin/bash
# Installs the Debian package into a clean Debian 12 system (mmdebstrap,
# minbase) with apt, so that apt resolves the package's declared
# dependencies and nothing else, and uses it there: a batch inspection,
# --show of its file, the window under Xvfb, the manual page. Then removes
# the package and checks that nothing of it is left. Needs root.
# Usage: install_clean.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: making and entering a Debian system needs root"
  exit 77
fi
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

passed=0
failed=0
ok() { passed=$((passed + 1)); echo "ok: $*"; }
fail() { failed=$((failed + 1)); echo "FAIL: $*"; }

(cd "$build" && cpack -G DEB -B "$work/pkg" >/dev/null)
deb="$(ls "$work"/pkg/*.deb)"

# The base system, from the Debian mirrors this machine uses. Made afresh on
# every run: it lives only as long as this test.
mirrors=()
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] && grep -qE '^Types:.*\bdeb\b' "$f" && mirrors+=("$f")
done
[ -f /etc/apt/sources.list ] && grep -qE '^deb ' /etc/apt/sources.list && mirrors+=(/etc/apt/sources.list)
echo "making a minimal Debian 12 system in $root"
mmdebstrap --quiet --variant=minbase --mode=root \
  --aptopt='Acquire::Check-Valid-Until "false"' --aptopt='Acquire::Languages "none"' \
  bookworm "$root" "${mirrors[@]}" >/dev/null

# Runs a command inside, with /proc, /dev and the X socket folder of the
# host; the mounts and processes live in namespaces of their own and go
# with them.
inside_exec() {
  # shellcheck disable=SC2016  # (expanded by the inner shell)
  exec unshare --mount --pid --fork --kill-child sh -c '
    root="$1"; shift
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    if [ -d /tmp/.X11-unix ]; then
      mkdir -p "$root/tmp/.X11-unix"
      mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
    fi
    exec chroot "$root" "$@"' _ "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"
}
inside() { (inside_exec "$@"); }

cp "$deb" "$root/tmp/"
inside apt-get update -qq
# shellcheck disable=SC2016  # (dpkg-query's field, not the shell's)
before="$(inside dpkg-query -W -f='${Package}\n' | sort)"
if inside env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "/tmp/$(basename "$deb")" >"$work/apt.log" 2>&1; then
  ok "apt installs the package and what it declares"
else
  cat "$work/apt.log"
  fail "apt could not install the package"
  exit 1
fi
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

# Removal leaves nothing of the package.
inside env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq velmora-inspector >/dev/null 2>&1
left=""
while read -r path; do
  [ -n "$path" ] || continue
  # Shared folders (/usr, /usr/share/...) stay; everything of ours goes.
  if [ -e "$root$path" ] && { [ ! -d "$root$path" ] || [[ "$path" == *velmora* ]]; }; then
    left="$left $path"
  fi
done <<<"$files"
if inside dpkg-query -W velmora-inspector >/dev/null 2>&1; then left="$left (the package is still known to dpkg)"; fi
if [ -z "$left" ]; then ok "removal leaves nothing of the package"; else fail "left after removal:$left"; fi
# shellcheck disable=SC2016
after="$(inside dpkg-query -W -f='${Package}\n' | sort)"
[ "$(comm -23 <(echo "$before") <(echo "$after") | wc -l)" = 0 ] || fail "installing and removing took away packages of the base system"

echo "clean system test: $passed passed, $failed failed"
[ "$failed" = 0 ]
