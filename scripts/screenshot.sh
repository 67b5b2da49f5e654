#!/bin/bash
# Takes a screenshot of the window under Xvfb into docs/window.png.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/deps.sh"
# shellcheck disable=SC2086
velmora_install $VELMORA_BUILD_PACKAGES xvfb xauth imagemagick x11-utils openbox
build="$root/build-release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
mkdir -p "$root/docs"
display=:87
Xvfb $display -screen 0 800x520x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $app $wm $xvfb 2>/dev/null || true' EXIT
sleep 1
DISPLAY=$display openbox >/dev/null 2>&1 &
wm=$!
sleep 1
DISPLAY=$display QT_QPA_PLATFORM=xcb "$build/app/velmora-inspector" &
app=$!
for _ in $(seq 50); do
  DISPLAY=$display xwininfo -root -tree 2>/dev/null | grep -q "Велмора\|velmora" && break
  sleep 0.2
done
sleep 1
# The window with its frame: a little around the client area.
DISPLAY=$display import -window root -crop 420x220+320+190 +repage "$root/docs/window.png"
echo "wrote docs/window.png"
