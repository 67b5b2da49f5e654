#!/bin/bash
# Takes pictures of the window under Xvfb: docs/window.png, and the save
# dialog it opens (in Qt's Bulgarian) as docs/save-dialog.png. BUILD names
# a build folder made already; by default a release build is made.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/deps.sh"
# shellcheck disable=SC2086
velmora_install $VELMORA_BUILD_PACKAGES xvfb xauth xdotool imagemagick x11-utils openbox
build="${BUILD:-}"
if [ -z "$build" ]; then
  build="$root/build-release"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCHMARKS=OFF >/dev/null
  cmake --build "$build" -j"$(nproc)" >/dev/null
fi
mkdir -p "$root/docs"

app="" wm="" xvfb=""
work="$(mktemp -d)"
cleanup() {
  for pid in $app $wm $xvfb; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display, so that two runs never meet, and says which
# once it is ready.
Xvfb -displayfd 3 -screen 0 800x520x24 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
DISPLAY=":$(head -1 "$work/display")"
export DISPLAY

openbox >/dev/null 2>&1 &
wm=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

# wait_for TITLE: the id of the visible window of that title, once mapped.
wait_for() {
  local id=""
  for _ in $(seq 150); do
    id="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1 || true)"
    [ -n "$id" ] && break
    kill -0 "$app" 2>/dev/null || break
    sleep 0.2
  done
  [ -n "$id" ] || { echo "no window titled $1" >&2; return 1; }
  echo "$id"
}

# shot ID FILE: the window with the frame the window manager put around it,
# wherever it placed it.
shot() {
  local frame root_id
  frame="$(xwininfo -id "$1" -children | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p')"
  root_id="$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')"
  if [ -z "$frame" ] || [ "$frame" = "$root_id" ]; then frame="$1"; fi
  # The first paint follows the mapping.
  xdotool sleep 0.5
  import -window "$frame" "$2"
}

# In a home of its own, so that the dialog shows a tidy folder.
mkdir -p "$work/home/Документи" "$work/home/Изтегляния"
(cd "$work/home" && HOME="$work/home" QT_QPA_PLATFORM=xcb exec "$build/app/velmora-inspector") &
app=$!
window="$(wait_for "Велмора хардуерен инспектор")"
shot "$window" "$root/docs/window.png"
echo "wrote docs/window.png"

# A name, then Button1 (the first button in tab order after the memo).
xdotool windowactivate --sync "$window" 2>/dev/null || true
xdotool type --window "$window" "PC-1"
xdotool key --window "$window" Tab Tab space
dialog="$(wait_for "Създаване на файл с хардуерна конфигурация")"
shot "$dialog" "$root/docs/save-dialog.png"
echo "wrote docs/save-dialog.png"
