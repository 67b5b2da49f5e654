#!/bin/bash
# Smoke test of the Win32 window under Wine and Xvfb: the window opens with
# its caption, a screenshot is taken, Tab moves from the description memo on
# to Button1, which opens the save dialog, and Escape closes it (the program
# then exits). LAYOUT_CHECK (the build's win32_layout_check.exe) then checks
# in the same fonts that no label's caption is wider than the label and no
# two controls overlap, and the console companion beside EXE, started with
# no argument, opens the window too. At 144 and 192 dots per inch (Wine's
# LogPixels) the window opens laid out for them, the layout check finds each
# control's designed place and size scaled, and a picture is taken of each
# (SCREENSHOT with -144dpi and -192dpi before its .png). WINDOW_TESTS, when given (the build's
# win32_window_tests.exe), runs the window's workflow tests on this display.
# Usage: window_smoke.sh EXE SCREENSHOT LAYOUT_CHECK [WINDOW_TESTS]
# WINE names the loader (wine for a 32-bit program, /usr/lib/wine/wine64 for
# a 64-bit one).
set -euo pipefail
# Wine writes the caption's legacy WM_NAME, which xdotool matches, in the
# locale's encoding: without a UTF-8 locale it is question marks.
export LC_ALL=C.UTF-8
exe="$1"
shot="$2"
layout_check="$3"
window_tests="${4:-}"
companion="${exe%.exe}.com"
wine="${WINE:-wine}"
# shellcheck source=scripts/x11.sh
. "$(dirname "$0")/../../../scripts/x11.sh"
# shellcheck source=tests/app/win32/gtest_summary.sh
. "$(dirname "$0")/gtest_summary.sh"
# shellcheck source=tests/support/checks.sh
. "$(dirname "$0")/../../support/checks.sh"
app="" velmora_wm_pid="" velmora_xvfb_pid=""
work="$(mktemp -d)"
cleanup() {
  for pid in $app $velmora_wm_pid $velmora_xvfb_pid; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
# (Room for the window at 192 dots per inch, below.)
velmora_xvfb 1600x1100x24 || { echo "FAIL: Xvfb did not start"; exit 1; }
# A window manager, where there is one, draws the frame for the picture.
velmora_wm
"$wine" "$exe" >/dev/null 2>&1 &
app=$!
if ! window="$(velmora_window "Велмора хардуерен инспектор" "$app")"; then
  echo "FAIL: no window captioned Велмора хардуерен инспектор"
  exit 1
fi
ok
# The caption is up; give the first paint a moment before the picture.
sleep 1
mkdir -p "$(dirname "$shot")"
import -window root -crop 430x230+320+200 +repage "$shot" 2>/dev/null || true
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window" || true
sleep 0.3
# Tab leaves the description memo for Button1, which opens the save
# dialog; Escape cancels the dialog.
xdotool type --delay 50 "PC"
xdotool key --delay 100 Tab
xdotool type --delay 50 "notes"
xdotool key --delay 100 Tab space
dialog=""
for _ in $(seq 50); do
  dialog="$(xdotool search --onlyvisible --name "Създаване на файл с хардуерна конфигурация" 2>/dev/null | tail -1 || true)"
  [ -n "$dialog" ] && break
  sleep 0.2
done
if [ -z "$dialog" ]; then
  echo "FAIL: Tab in the description did not reach Button1 (no save dialog)"
  exit 1
fi
ok
xdotool key --clearmodifiers Escape
for _ in $(seq 50); do
  xdotool search --onlyvisible --name "Създаване на файл с хардуерна конфигурация" >/dev/null 2>&1 || break
  sleep 0.2
done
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
ok
app=""

if ! "$wine" "$layout_check" >"$work/layout" 2>&1; then
  echo "FAIL: the window's layout:"
  sed 's/^/  | /' "$work/layout"
  exit 1
fi
ok

if [ -n "$window_tests" ]; then
  # In Bulgarian, so that the ANSI code page is Windows-1251 as the tests expect.
  if ! LC_ALL=bg_BG.UTF-8 "$wine" "$window_tests" >"$work/window_tests" 2>&1; then
    echo "FAIL: the window's workflow tests:"
    sed 's/^/  | /' "$work/window_tests"
    exit 1
  fi
  # Status 0 also comes from a run of no test at all.
  if ! velmora_gtest_passed "$work/window_tests" >"$work/summary"; then
    echo "FAIL: the window's workflow tests did not all run and pass: $(cat "$work/summary")"
    sed 's/^/  | /' "$work/window_tests"
    exit 1
  fi
  cat "$work/summary"
  ok
fi

# The companion returns at once, leaving the window to the .exe it started.
status=0
timeout 60 "$wine" "$companion" >"$work/companion" 2>&1 || status=$?
sleep 30 &
app=$!
if [ "$status" != 0 ] || ! window="$(velmora_window "Велмора хардуерен инспектор" "$app")"; then
  echo "FAIL: velmora-inspector.com with no argument (status $status) did not open the window"
  sed 's/^/  | /' "$work/companion"
  exit 1
fi
ok
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window" || true
sleep 0.3
xdotool key --clearmodifiers Escape || xdotool key --window "$window" Escape
for _ in $(seq 50); do
  xdotool search --onlyvisible --name "Велмора хардуерен инспектор" >/dev/null 2>&1 || break
  sleep 0.2
done
if xdotool search --onlyvisible --name "Велмора хардуерен инспектор" >/dev/null 2>&1; then
  echo "FAIL: the window the companion opened did not close on Escape"
  exit 1
fi
ok

desktop='HKCU\Control Panel\Desktop'
set_dpi() { "$wine" reg add "$desktop" /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1; }
for dpi in 144 192; do
  set_dpi "$dpi"
  "$wine" "$exe" >/dev/null 2>&1 &
  app=$!
  if ! window="$(velmora_window "Велмора хардуерен инспектор" "$app")"; then
    set_dpi 96
    echo "FAIL: no window at $dpi dpi"
    exit 1
  fi
  sleep 1
  size="$((430 * dpi / 96))x$((230 * dpi / 96))+$((320 * dpi / 96))+$((200 * dpi / 96))"
  import -window root -crop "$size" +repage "${shot%.png}-${dpi}dpi.png" 2>/dev/null || true
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=""
  if ! "$wine" "$layout_check" >"$work/layout" 2>&1 || ! grep -q "at $dpi dpi, 0 faults" "$work/layout"; then
    set_dpi 96
    echo "FAIL: the window's layout at $dpi dpi:"
    sed 's/^/  | /' "$work/layout"
    exit 1
  fi
  ok
done
set_dpi 96
checks_done "window smoke test"
