#!/bin/bash
# The console companion under Wine's cmd: cmd waits for it, its messages
# come before what cmd does next, and its exit status reaches || and
# %ERRORLEVEL%. Usage: console_test.sh DIR, where DIR holds
# velmora-inspector.com and velmora-inspector.exe (the build's app/ or the
# installed folder); cmd runs in DIR and finds the companion by PATHEXT,
# as a user typing "velmora-inspector" does.
# WINE names the loader; WINEPREFIX the prefix. HARDWARE_SEAL_KEY is set
# here to the example key for the batch run.
set -euo pipefail
dir="$1"
wine="${WINE:-wine}"
export HARDWARE_SEAL_KEY=TryOnly12345678
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
# shellcheck source=tests/support/checks.sh
. "$(dirname "$0")/../support/checks.sh"
# fail_showing WHY FILE: a failed check, with the output that shows it.
fail_showing() {
  fail "$1"
  sed 's/^/  | /' "$2"
}

# cmd /c "... || echo ...": the error, then the fallback.
(cd "$dir" && timeout 120 "$wine" cmd /c 'velmora-inspector --check C:\missing.si || echo velmora-fallback') \
  >"$tmp/or.txt" 2>&1 || true
tr -d '\r' <"$tmp/or.txt" >"$tmp/or"
# The program's message names the file; cmd's own would quote the command.
error_line="$(grep -an 'missing\.si' "$tmp/or" | grep -av -e '--check' | head -1 | cut -d: -f1)"
fallback_line="$(grep -anx 'velmora-fallback' "$tmp/or" | head -1 | cut -d: -f1)"
if [ -n "$error_line" ] && [ -n "$fallback_line" ] && [ "$error_line" -lt "$fallback_line" ]; then
  ok
else
  fail_showing "cmd /c \"velmora-inspector --check C:\\missing.si || echo ...\" did not show the error, then the fallback" "$tmp/or"
fi

# A batch file: each status as %ERRORLEVEL% holds it after the command,
# and each command's output before the status line (cmd waited for it).
rm -f "$dir/velmora-test.si"
printf '%s\r\n' '@echo off' \
  'velmora-inspector --check C:\missing.si' 'echo status=%ERRORLEVEL%' \
  'velmora-inspector --name PC-07 --output velmora-test.si' 'echo status=%ERRORLEVEL%' \
  'velmora-inspector --check velmora-test.si --json' 'echo status=%ERRORLEVEL%' \
  'velmora-inspector --no-such-option' 'echo status=%ERRORLEVEL%' >"$dir/velmora-test.bat"
(cd "$dir" && timeout 120 "$wine" cmd /c velmora-test.bat) >"$tmp/bat.txt" 2>&1 || true
rm -f "$dir/velmora-test.bat" "$dir/velmora-test.si"
tr -d '\r' <"$tmp/bat.txt" >"$tmp/bat"
statuses="$(LC_ALL=C sed -n 's/^status=//p' "$tmp/bat" | tr '\n' ' ')"
if [ "$statuses" = "1 0 0 64 " ]; then
  ok
else
  fail_showing "a batch file's %ERRORLEVEL% after --check missing, a batch run, --check, a bad option: '$statuses', not '1 0 0 64 '" "$tmp/bat"
fi
# The --check report (JSON) comes between the second and third status.
if sed -n '/^status=0$/,/^status=0$/p' "$tmp/bat" | grep -aqx '  "match": true,'; then
  ok
else
  fail_showing "the batch run's file did not --check as matching, before its status line" "$tmp/bat"
fi
# The arguments reach the program as typed, through the wide command line:
# a name holding a character the ANSI code page lacks is refused (64),
# never best-fitted to a look-alike (U+FF30 to P, U+FF02 to a quote that
# would end the argument, U+00A5 to a backslash); one it holds is written.
for entry in "Ｐ 64" "＂ 64" "¥ 64" "Ж 0"; do
  character="${entry% *}" want="${entry#* }" got=0
  # (In the Bulgarian locale, whose ANSI code page, 1251, holds Ж but not ¥.)
  (cd "$dir" && LC_ALL=bg_BG.UTF-8 timeout 120 "$wine" ./velmora-inspector.com \
    --name "PC-$character" --output velmora-argument.si) >"$tmp/argument.txt" 2>&1 || got=$?
  rm -f "$dir/velmora-argument.si"
  if [ "$got" = "$want" ]; then
    ok
  else
    fail_showing "a name with $character: status $got, not $want" "$tmp/argument.txt"
  fi
done
# On a console (Wine's, on a terminal that script(1) gives it) a message is
# written as characters: its Cyrillic reads back whole, though the
# console's code page (437 in this locale) has none of it.
(cd "$dir" && LC_ALL=C.UTF-8 timeout 120 script -qec \
  "\"$wine\" ./velmora-inspector.com --check 'C:\\missing.si'" /dev/null) >"$tmp/console.txt" 2>&1 || true
if grep -aq 'Файлът „C:\\missing.si“' "$tmp/console.txt"; then
  ok
else
  fail_showing "a message on Wine's console did not read back as Cyrillic" "$tmp/console.txt"
fi
checks_done "console test"
