#!/bin/bash
# The static program in an empty root: a folder that holds only the program
# (and, for another processor, the emulator, itself a static program), with
# /proc, /dev and /sys mounted in a mount namespace of its own. There a
# batch run, --show, --probe --json and --check work, and the program has no
# loader and no library to load. Needs root; exit 77 = skipped.
# Usage: static_root.sh PROGRAM [EMULATOR]
set -euo pipefail
program="$1" emulator="${2:-}"
# shellcheck source=tests/support/checks.sh
. "$(dirname "$0")/../support/checks.sh"
skip() { checks_skip "static root test" "$@"; }
[ "$(id -u)" -eq 0 ] || skip "it needs root (chroot, mounts)"
command -v unshare >/dev/null || skip "unshare is missing (util-linux)"
unshare --mount true 2>/dev/null || skip "no mount namespaces here"

# Nothing to load: no interpreter, no needed library.
headers="$(readelf -W -l -d "$program")"
if grep -q 'INTERP' <<<"$headers" || grep -q '(NEEDED)' <<<"$headers"; then
  echo "FAIL: $program is a dynamic executable:" >&2
  grep -E 'INTERP|NEEDED' <<<"$headers" >&2
  exit 1
fi
if [ -z "$emulator" ]; then
  lddout="$(ldd "$program" 2>&1 || true)"
  grep -Eq 'not a dynamic executable|statically linked' <<<"$lddout" ||
    { echo "FAIL: ldd says: $lddout" >&2; exit 1; }
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/velmora-static.XXXXXX")"
trap 'rm -rf --one-file-system "$work"' EXIT
root="$work/root"
mkdir -p "$root/proc" "$root/dev" "$root/sys" "$root/out"
cp "$program" "$root/velmora-inspector"
run=(/velmora-inspector)
if [ -n "$emulator" ]; then
  cp "$emulator" "$root/emulator"
  run=(/emulator /velmora-inspector)
fi

# inside ARGS...: the program in the root, with an empty environment but
# for the key; prints its output, returns its status.
inside() {
  # shellcheck disable=SC2016  # (the inner shell's own variables)
  env -i HARDWARE_SEAL_KEY=TryOnly12345678 unshare --mount --propagation private sh -c '
    root="$1"; shift
    mount -t proc proc "$root/proc" && mount --rbind /dev "$root/dev" && mount --rbind /sys "$root/sys" &&
      exec chroot "$root" "$@"' sh "$root" "${run[@]}" "$@"
}

check() { if "$@"; then ok; else fail "$*"; fi; }
inside --name empty-root --description 'Сървър в празен корен' --output /out/empty.si >"$work/batch.log" 2>&1 ||
  { cat "$work/batch.log" >&2; exit 1; }
check test -s "$root/out/empty.si"
# The description in Windows-1251, as on every other system.
check env LC_ALL=C grep -qaF "MachineDescr=$(printf 'Сървър' | iconv -f UTF-8 -t WINDOWS-1251)" "$root/out/empty.si"
inside --show /out/empty.si >"$work/show.log" 2>&1 || { cat "$work/show.log" >&2; exit 1; }
check grep -q 'empty-root' "$work/show.log"
inside --probe --json >"$work/probe.json" 2>"$work/probe.err" || { cat "$work/probe.err" >&2; exit 1; }
check python3 "$(dirname "$0")/probe_check.py" "$work/probe.json"
inside --check /out/empty.si >"$work/check.log" 2>&1 || { cat "$work/check.log" >&2; exit 1; }
ok "a batch run, --show, --probe --json and --check of $(basename "$program") ran in an empty root"
checks_done "static root test"
