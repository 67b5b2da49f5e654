#!/bin/bash
# The RPM in an empty root: rpm makes its database there (--initdb) and
# installs the package, which needs nothing the root lacks; the program it
# installed then runs there (through the emulator, copied in, for another
# processor), and rpm removes every file again. The database is where RPM
# systems keep it (Debian's rpm would keep it in root's home).
# Needs root; exit 77 = skipped.
# Usage: rpm_root.sh RPM [EMULATOR]
set -euo pipefail
package="$1" emulator="${2:-}"
# shellcheck source=tests/support/checks.sh
. "$(dirname "$0")/../support/checks.sh"
skip() { checks_skip "RPM root test" "$@"; }
[ "$(id -u)" -eq 0 ] || skip "it needs root (rpm --root, chroot)"
command -v rpm >/dev/null || skip "rpm is missing (scripts/deps.sh installs it)"

work="$(mktemp -d "${TMPDIR:-/tmp}/velmora-rpm.XXXXXX")"
trap 'rm -rf --one-file-system "$work"' EXIT
root="$work/root"
mkdir -p "$root"
fail() { echo "FAIL: $*" >&2; exit 1; }
# (Debian's rpm warns on every call that it is not the system's packager.)
rpm --root "$root" --dbpath /var/lib/rpm --initdb 2>"$work/initdb.log" || { cat "$work/initdb.log" >&2; fail "rpm --initdb"; }
ok
# (--ignorearch: this machine may be of another processor than the package.)
rpm --root "$root" --dbpath /var/lib/rpm -i ${emulator:+--ignorearch} "$package" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "rpm -i $(basename "$package")"; }
ok
for f in /usr/bin/velmora-inspector /usr/share/man/man1/velmora-inspector.1.gz \
         /usr/share/bash-completion/completions/velmora-inspector \
         /usr/share/licenses/velmora-inspector/glibc.copyright; do
  [ -f "$root$f" ] || fail "$f was not installed"
done
ok
chroot="$(command -v chroot)"
run=(/usr/bin/velmora-inspector)
[ -n "$emulator" ] && { cp "$emulator" "$root/emulator"; run=(/emulator /usr/bin/velmora-inspector); }
version="$(env -i "$chroot" "$root" "${run[@]}" --version)" || fail "the installed program does not run"
[ "$version" = "velmora-inspector $(rpm -qp --qf '%{VERSION}' "$package")" ] || fail "--version said: $version"
ok
env -i HARDWARE_SEAL_KEY=TryOnly12345678 "$chroot" "$root" "${run[@]}" --name rpm-root --output /rpm-root.si \
  >"$work/batch.log" 2>&1 || { cat "$work/batch.log" >&2; fail "a batch run in the root"; }
ok
rm -f "$root/emulator" "$root/rpm-root.si"
rpm --root "$root" --dbpath /var/lib/rpm -e velmora-inspector 2>"$work/erase.log" || { cat "$work/erase.log" >&2; fail "rpm -e"; }
left="$(cd "$root" && find . -path ./var -prune -o -type f -print)"
[ -z "$left" ] || fail "rpm -e left: $left"
ok "$(basename "$package") installed into an empty root, ran there ($version), and was removed"
checks_done "RPM root test"
