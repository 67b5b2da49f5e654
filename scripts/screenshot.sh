#!/bin/bash
# Takes pictures of the window under Xvfb: docs/window.png, and the save
# dialog it opens (in Qt's Bulgarian) as docs/save-dialog.png. BUILD names
# a build folder made already; by default a release build is made.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/deps.sh"
# shellcheck disable=SC2086
velmora_install $VELMORA_BUILD_PACKAGES $VELMORA_SCREENSHOT_PACKAGES
build="${BUILD:-}"
if [ -z "$build" ]; then
  build="$root/build-release"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCHMARKS=OFF >/dev/null
  cmake --build "$build" -j"$(nproc)" >/dev/null
fi
build="$(cd "$build" && pwd)"  # the program starts from another folder
mkdir -p "$root/docs"

# shellcheck source=scripts/x11.sh
. "$root/scripts/x11.sh"
app="" velmora_wm_pid="" velmora_xvfb_pid=""
work="$(mktemp -d)"
cleanup() {
  for pid in $app $velmora_wm_pid $velmora_xvfb_pid; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

velmora_xvfb 800x520x24
velmora_wm

# wait_for TITLE: the id of the visible window of that title, once mapped.
wait_for() {
  velmora_window "$1" "$app" || { echo "no window titled $1" >&2; return 1; }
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
