#!/bin/bash
# Checks the shipped Windows programs as images, without running them: PE32
# images for i386, the .exe with the GUI subsystem and the .com companion
# with the console subsystem, importing only from DLLs that every Windows
# has (nothing of the mingw runtime to ship beside them), with their icon,
# version and manifest resources. Reads objdump -p's report, and the
# manifest's text in the image.
# Usage: check_pe.sh EXE COM
set -euo pipefail
objdump=i686-w64-mingw32-objdump
command -v "$objdump" >/dev/null || objdump=objdump
report="$(mktemp)"
trap 'rm -f "$report"' EXIT

# shellcheck source=tests/support/checks.sh
. "$(dirname "$0")/../support/checks.sh"
check() {
  local what="$1"
  shift
  if "$@"; then ok; else fail "$exe: $what"; fi
}
has() { grep -qE "$1" "$report"; }

# DLLs that come with Windows itself.
system_dlls='^(kernel32|user32|gdi32|comdlg32|advapi32|shell32|ole32|comctl32|msvcrt|ws2_32|bcrypt|crypt32|version)\.dll$'
imports_only_system() {
  local dll bad=0
  while read -r dll; do
    if ! tr '[:upper:]' '[:lower:]' <<<"$dll" | grep -qE "$system_dlls"; then
      echo "  imports $dll, which Windows does not provide"
      bad=1
    fi
  done < <(sed -n 's/^[[:space:]]*DLL Name: //p' "$report")
  [ "$bad" = 0 ] && has 'DLL Name: KERNEL32\.dll'
}
# Top-level entries of the resource directory name the resource types.
has_resource_type() { grep -qE "^[0-9a-f]+   Entry: ID: $1," "$report"; }

# check_image FILE SUBSYSTEM NAME: (2 GUI, 3 console)
check_image() {
  exe="$1"
  "$objdump" -p "$exe" >"$report"
  check "is not a PE image for i386" has 'file format pei-i386$'
  check "is not PE32 (32-bit)" has '^Magic[[:space:]]+010b'
  check "is not a $3 program" has "^Subsystem[[:space:]]+0000000$2"
  check "imports from DLLs other than Windows' own" imports_only_system
  check "has no icon" has_resource_type 0x00000e
  check "has no version information" has_resource_type 0x000010
  check "has no application manifest" has_resource_type 0x000018
  # The manifest lies in the image as its text.
  check "runs elevated or virtualised (no asInvoker)" grep -aq 'level="asInvoker"' "$exe"
  check "has no Common Controls 6 (visual styles)" \
    grep -aq 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' "$exe"
  check "is not aware of each monitor's dots per inch (PerMonitorV2)" \
    grep -aq '>PerMonitorV2</dpiAwareness>' "$exe"
  check "is not declared for Windows 10 and 11" \
    grep -aq 'supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"' "$exe"
}
check_image "$1" 2 GUI
check_image "$2" 3 console

checks_done "program image check"
