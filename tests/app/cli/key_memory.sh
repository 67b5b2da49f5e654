#!/bin/bash
# The seal key while the program is under way, as another process of the
# same user (or root) would look: the program is not dumpable (no core
# file, no ptrace by that user), HARDWARE_SEAL_KEY is gone from its
# environment and from the text /proc/PID/environ shows. Two runs are
# looked at: a batch run, which waits on its description from a pipe and,
# once sent it, must still seal with the key it took (the file is written
# and --check matches it); and the window (offscreen), once it waits in
# its event loop, after which it is ended with SIGTERM: nothing in the
# window closes it from outside, and a test hook in the program would be
# one more way in. Needs root, to run the program as another user (nobody)
# and read its /proc entries. nobody runs a copy of the program (and of the
# window module beside it) in this test's own folder, with any library they
# load from outside the system's folders: the build tree may lie where
# nobody cannot go (a clone in /root, mode 0700). Where nobody cannot run
# even the copy, the test is skipped, saying why.
# Usage: key_memory.sh PROGRAM [WINDOW]
# (WINDOW: the window module is built beside the program, so look at it too)
set -euo pipefail
window="${2:-}"
# shellcheck source=tests/support/checks.sh
. "$(dirname "$0")/../../support/checks.sh"
suite="seal key in memory"
[ "$(id -u)" -eq 0 ] || checks_skip "$suite" "running the program as another user needs root"
command -v setpriv >/dev/null || checks_skip "$suite" "setpriv (util-linux) is missing"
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
copies=("$1")
[ -z "$window" ] || copies+=("$(dirname "$1")"/velmora-window*.so)
for file in "${copies[@]}"; do
  cp "$file" "$tmp/bin/"
  ldd "$file" 2>/dev/null | sed -n 's/.* => \(\/[^ ]*\) .*/\1/p' | grep -vE '^/(usr/)?lib(32|64|x32)?/' |
    while read -r library; do cp "$library" "$tmp/bin/"; done || true
done
chmod -R a+rX "$tmp/bin"
program="$tmp/bin/$(basename "$1")"
as_nobody() {
  setpriv --reuid=65534 --regid=65534 --clear-groups env -i LD_LIBRARY_PATH="$tmp/bin" HARDWARE_SEAL_KEY=$key "$@"
}
if ! why="$(as_nobody "$program" --version 2>&1 >/dev/null)"; then
  closed="" folder="$tmp"
  while [ "$folder" != / ]; do
    as_nobody test -x "$folder" || closed="$folder"
    folder="$(dirname "$folder")"
  done
  checks_skip "$suite" "nobody cannot run the program's copy in $tmp/bin${closed:+: $closed is closed to other users (mode $(stat -c %a "$closed"))} ($why)"
fi

# look_at WHAT PATTERN: the checks on the running program $pid, once its
# wait channel matches PATTERN (it waits past its start, where it takes the
# key: a slow start, such as a sanitised build's, must not be taken for a
# key left behind). Without wchan, a moment's wait stands in.
look_at() {
  local what="$1" pattern="$2" owner="" wchan environ
  # A process that is not dumpable has its /proc entries owned by root.
  for _ in $(seq 100); do
    owner="$(stat -c %u "/proc/$pid/environ" 2>/dev/null || true)"
    [ "$owner" = 0 ] && break
    sleep 0.1
  done
  for _ in $(seq 200); do
    wchan="$(cat "/proc/$pid/wchan" 2>/dev/null || true)"
    # shellcheck disable=SC2254
    case "$wchan" in $pattern) break ;; "" | 0) sleep 1; break ;; esac
    sleep 0.1
  done
  if [ "$owner" = 0 ]; then ok "$what: the running program is not dumpable"; else
    fail "$what: /proc/$pid/environ is owned by ${owner:-nobody can tell}, so the program is dumpable"
  fi
  environ="$(tr '\0' '\n' <"/proc/$pid/environ" || true)"
  if ! grep -qx 'VELMORA_MARK=1' <<<"$environ" || [ "$(readlink "/proc/$pid/exe")" != "$(readlink -f "$program")" ]; then
    fail "$what: /proc/$pid is not the program's, or its environment cannot be read"
  elif grep -qF "$key" <<<"$environ"; then
    fail "$what: the key is in /proc/$pid/environ"
  else
    ok "$what: the key is not in the program's environment"
  fi
}

# The batch run. Held open for writing here, so the program's read waits
# for what we send. (exec: $! is then the program itself, not a shell
# around it)
exec 3<>"$tmp/description"
(exec setpriv --reuid=65534 --regid=65534 --clear-groups env -i LD_LIBRARY_PATH="$tmp/bin" \
   HARDWARE_SEAL_KEY=$key VELMORA_MARK=1 "$program" --name key-memory --description-file - --output "$tmp/out/k.si") \
  <"$tmp/description" 3>&- >"$tmp/run.log" 2>&1 &
pid=$!
look_at "batch run" "*pipe*"
echo "a description" >&3
exec 3>&-
status=0
wait "$pid" || status=$?
pid=""
if [ "$status" = 0 ] && [ -s "$tmp/out/k.si" ] &&
   as_nobody "$program" --check "$tmp/out/k.si" >>"$tmp/run.log" 2>&1; then
  ok "batch run: the key it took seals the file, and --check matches it"
else
  fail "batch run: it ended with $status, or --check did not match:"; sed 's/^/  | /' "$tmp/run.log"
fi

# The window, offscreen, in its event loop.
if [ -n "$window" ]; then
  (cd "$tmp/out" && exec setpriv --reuid=65534 --regid=65534 --clear-groups env -i LD_LIBRARY_PATH="$tmp/bin" \
     HARDWARE_SEAL_KEY=$key VELMORA_MARK=1 QT_QPA_PLATFORM=offscreen HOME="$tmp/out" XDG_RUNTIME_DIR="$tmp/out" "$program") \
    </dev/null >"$tmp/window.log" 2>&1 &
  pid=$!
  look_at "window" "*poll*"
  if kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid"
    wait "$pid" || true
  else
    fail "window: it ended before it was looked at:"; sed 's/^/  | /' "$tmp/window.log"
  fi
  pid=""
fi
checks_done "$suite"
