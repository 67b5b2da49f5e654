#!/bin/bash
# Smoke test of the Win32 window under Wine and Xvfb: the window opens with
# its caption, a screenshot is taken, and Escape closes it (the program then
# exits). Usage: window_smoke.sh EXE SCREENSHOT
set -euo pipefail
exe="$1"
shot="$2"
display=:93
Xvfb $display -screen 0 800x560x24 >/dev/null 2>&1 &
xvfb=$!
cleanup() { kill "${app:-}" "${wm:-}" "$xvfb" 2>/dev/null || true; }
trap cleanup EXIT
sleep 1
export DISPLAY=$display
# A window manager, where there is one, draws the frame for the picture.
if command -v openbox >/dev/null; then openbox >/dev/null 2>&1 & wm=$!; sleep 1; fi
wine "$exe" >/dev/null 2>&1 &
app=$!
window=""
for _ in $(seq 150); do
  window="$(xdotool search --onlyvisible --name "Велмора хардуерен инспектор" 2>/dev/null | tail -1 || true)"
  [ -n "$window" ] && break
  sleep 0.2
done
if [ -z "$window" ]; then
  echo "FAIL: no window captioned Велмора хардуерен инспектор"
  exit 1
fi
sleep 1
mkdir -p "$(dirname "$shot")"
import -window root -crop 430x230+320+200 +repage "$shot" 2>/dev/null || true
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window" || true
sleep 0.3
xdotool key --clearmodifiers Escape || xdotool key --window "$window" Escape
for _ in $(seq 50); do
  kill -0 "$app" 2>/dev/null || break
  sleep 0.2
done
if kill -0 "$app" 2>/dev/null; then
  echo "FAIL: Escape did not close the window"
  exit 1
fi
echo "window smoke test: 1 passed, 0 failed"
