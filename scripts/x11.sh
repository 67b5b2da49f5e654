# shellcheck shell=bash disable=SC2034  # the pids are for the sourcing script
# Sourced by the scripts that drive a window on a virtual X display: start
# the display and a window manager, find a window once it is mapped.

# velmora_xvfb GEOMETRY: starts Xvfb on a free display (so that two runs
# never meet) and exports DISPLAY once the server says it is ready. The
# server's pid is in velmora_xvfb_pid; the caller stops it.
velmora_xvfb() {
  local ready
  ready="$(mktemp)"
  Xvfb -displayfd 3 -screen 0 "$1" 3>"$ready" >/dev/null 2>&1 &
  velmora_xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$ready" ] && break
    kill -0 "$velmora_xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -s "$ready" ]; then
    rm -f "$ready"
    echo "Xvfb did not start" >&2
    return 1
  fi
  DISPLAY=":$(head -1 "$ready")"
  export DISPLAY
  rm -f "$ready"
}

# velmora_wm: starts openbox, where it is installed, and waits until it
# manages the screen, so that windows get their frames. Its pid is in
# velmora_wm_pid (empty without openbox).
velmora_wm() {
  velmora_wm_pid=""
  command -v openbox >/dev/null || return 0
  openbox >/dev/null 2>&1 &
  velmora_wm_pid=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
}

# velmora_window TITLE PID: prints the id of the visible window of that
# title once it is mapped. Gives up after a minute or once PID has exited;
# then prints nothing and fails.
velmora_window() {
  local id=""
  for _ in $(seq 300); do
    id="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1 || true)"
    [ -n "$id" ] && break
    kill -0 "$2" 2>/dev/null || break
    sleep 0.2
  done
  [ -n "$id" ] || return 1
  echo "$id"
}
