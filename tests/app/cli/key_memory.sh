#!/bin/bash
# The seal key while a batch run is under way, as another process of the
# same user (or root) would look: the program is not dumpable (no core
# file, no ptrace by that user), HARDWARE_SEAL_KEY is gone from its
# environment and from the text /proc/PID/environ shows, and the key it
# took still seals: the file is written and --check matches it. The run
# waits on its description from a pipe, so it is looked at mid-run.
# Needs root, to run the program as another user (nobody) and read its
# /proc entries. nobody runs a copy of the program in this test's own
# folder, with any library it loads from outside the system's folders: the
# build tree may lie where nobody cannot go (a clone in /root, mode 0700).
# Where nobody cannot run even the copy, the test is skipped, saying why.
# Usage: key_memory.sh PROGRAM
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then echo "SKIP: running the program as another user needs root"; exit 77; fi
command -v setpriv >/dev/null || { echo "SKIP: setpriv (util-linux) is missing"; exit 77; }
key=TryOnly12345678
tmp="$(mktemp -d)"
chmod 755 "$tmp"
mkdir -m 777 "$tmp/out"
mkfifo -m 666 "$tmp/description"
pid=""
cleanup() {
  [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
mkdir -m 755 "$tmp/bin"
cp "$1" "$tmp/bin/"
program="$tmp/bin/$(basename "$1")"
ldd "$1" 2>/dev/null | sed -n 's/.* => \(\/[^ ]*\) .*/\1/p' | grep -vE '^/(usr/)?lib(32|64|x32)?/' |
  while read -r library; do cp "$library" "$tmp/bin/"; done || true
chmod -R a+rX "$tmp/bin"
as_nobody() {
  setpriv --reuid=65534 --regid=65534 --clear-groups env -i LD_LIBRARY_PATH="$tmp/bin" HARDWARE_SEAL_KEY=$key "$@"
}
if ! why="$(as_nobody "$program" --version 2>&1 >/dev/null)"; then
  closed="" folder="$tmp"
  while [ "$folder" != / ]; do
    as_nobody test -x "$folder" || closed="$folder"
    folder="$(dirname "$folder")"
  done
  echo "SKIP: nobody cannot run the program's copy in $tmp/bin${closed:+: $closed is closed to other users (mode $(stat -c %a "$closed"))} ($why)"
  exit 77
fi

# Held open for writing here, so the program's read waits for what we send.
exec 3<>"$tmp/description"
# (exec: $! is then the program itself, not a shell around it)
(exec setpriv --reuid=65534 --regid=65534 --clear-groups env -i LD_LIBRARY_PATH="$tmp/bin" \
   HARDWARE_SEAL_KEY=$key VELMORA_MARK=1 "$program" --name key-memory --description-file - --output "$tmp/out/k.si") \
  <"$tmp/description" 3>&- >"$tmp/run.log" 2>&1 &
pid=$!
# A process that is not dumpable has its /proc entries owned by root.
owner=""
for _ in $(seq 100); do
  owner="$(stat -c %u "/proc/$pid/environ" 2>/dev/null || true)"
  [ "$owner" = 0 ] && break
  sleep 0.1
done
# Looked at once the run waits for its description: past its start, where
# it takes the key (a slow start, such as a sanitised build's, must not be
# taken for a key left behind). Without wchan, a moment's wait stands in.
for _ in $(seq 100); do
  wchan="$(cat "/proc/$pid/wchan" 2>/dev/null || true)"
  case "$wchan" in *pipe*) break ;; "" | 0) sleep 1; break ;; esac
  sleep 0.1
done
failed=0
if [ "$owner" = 0 ]; then echo "ok: the running program is not dumpable"; else
  echo "FAIL: /proc/$pid/environ is owned by ${owner:-nobody can tell}, so the program is dumpable"; failed=1
fi
environ="$(tr '\0' '\n' <"/proc/$pid/environ" || true)"
if ! grep -qx 'VELMORA_MARK=1' <<<"$environ" || [ "$(readlink "/proc/$pid/exe")" != "$(readlink -f "$program")" ]; then
  echo "FAIL: /proc/$pid is not the program's, or its environment cannot be read"; failed=1
elif grep -qF "$key" <<<"$environ"; then
  echo "FAIL: the key is in /proc/$pid/environ"; failed=1
else
  echo "ok: the key is not in the program's environment"
fi
echo "a description" >&3
exec 3>&-
status=0
wait "$pid" || status=$?
pid=""
if [ "$status" = 0 ] && [ -s "$tmp/out/k.si" ] &&
   as_nobody "$program" --check "$tmp/out/k.si" >>"$tmp/run.log" 2>&1; then
  echo "ok: the key it took seals the file, and --check matches it"
else
  echo "FAIL: the run ended with $status, or --check did not match:"; sed 's/^/  | /' "$tmp/run.log"; failed=1
fi
[ "$failed" = 0 ]
