#!/bin/bash
# The MSI under Wine, in a fresh prefix: a lowered-version MSI built here
# installs silently; the MSI replaces it with one entry left in
# Add/Remove Programs (name, version, publisher, icon, no "Modify"), its
# files and Start-menu shortcut in place; the installed companion runs
# from cmd; the older MSI is then refused with its message; a silent
# uninstall leaves no file, folder, shortcut or registry entry of ours.
#
#   tests/windows/msi_test.sh BUILD
#
# BUILD holds velmora-inspector-VERSION.msi, package/ (its files) and
# generated/velmora-build.txt (the product name).
# WINE names the loader, WINESERVER the server to wait for.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "$1" && pwd)"
wine="${WINE:-wine}"
server="${WINESERVER:-wineserver}"
msi="$(ls "$build"/velmora-inspector-*.msi)"
version="${msi##*/velmora-inspector-}"
version="${version%.msi}"
# shellcheck source=scripts/build-info.sh
. "$root/scripts/build-info.sh"
title="$(velmora_build_value "$build" application_title)"
upgrade_code="$(velmora_build_value "$build" msi_upgrade_code)"
tmp="$(mktemp -d)"
export WINEPREFIX="$tmp/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
cleanup() { "$server" -k 2>/dev/null || true; rm -rf "$tmp"; }
trap cleanup EXIT
# shellcheck source=tests/windows/registry.sh
. "$root/tests/windows/registry.sh"
# shellcheck source=tests/support/checks.sh
. "$root/tests/support/checks.sh"

# The older version: the same files, the same UpgradeCode, its own ProductCode.
old_version="0.9.${version##*.}"
bash "$root/packaging/windows/make-msi.sh" "$build/package" "$tmp/old.msi" "$old_version" "$title" "$upgrade_code" 2>/dev/null

"$wine" wineboot -i >/dev/null 2>&1 || true
"$server" -w
if ! old_msi_path="$(velmora_winepath "$wine" "$tmp/old.msi")" ||
   ! msi_path="$(velmora_winepath "$wine" "$msi")"; then
  echo "FAIL: no Windows path for the MSIs"
  exit 1
fi
msiexec() {
  local status=0
  timeout 300 "$wine" msiexec "$@" >/dev/null 2>&1 || status=$?
  "$server" -w
  return "$status"
}

# export_key KEY FILE: a checked export; the registry checks cannot go on
# without it. (Its message goes to standard error, as the output of
# entries goes to a file.)
export_key() {
  velmora_reg_export "$wine" "$1" "$2" || { echo "FAIL: the registry export of $1" >&2; exit 1; }
  "$server" -w
}

# Uninstall entries (both registry views) as "name|version|publisher|nomodify"
# lines, and "icon|PATH" for the product icon Add/Remove Programs shows
# (Windows Installer keeps it with the product, not in the entry).
entries() {
  export_key 'HKLM\Software' "$tmp/hklm.reg"
  python3 "$root/tests/windows/registry_entries.py" "$tmp/hklm.reg"
}
installed_dir() {
  local d
  for d in "$WINEPREFIX/drive_c/Program Files (x86)" "$WINEPREFIX/drive_c/Program Files"; do
    [ -d "$d/Velmora/Hardware Inspector" ] && { echo "$d/Velmora/Hardware Inspector"; return 0; }
  done
  return 1
}

if msiexec /i "$old_msi_path" /qn; then ok; else fail "msiexec /i of $old_version /qn failed"; fi
if msiexec /i "$msi_path" /qn; then ok; else fail "msiexec /i of $version /qn (the upgrade) failed"; fi
entries >"$tmp/entries"
ours="$(grep -F "$title" "$tmp/entries" | grep -v '^icon|' || true)"
want="$title|$version|Velmora|dword:00000001"
if [ "$ours" = "$want" ]; then ok; else
  fail "after the upgrade, the uninstall entries named $title are:
${ours:-(none)}
  not exactly one: $want"
fi
icon="$(sed -n "s/^icon|$title|\(.*velmora\.ico\)$/\1/p" "$tmp/entries")"
if [ -n "$icon" ] && [ -f "$("$wine" winepath -u "$icon" 2>/dev/null)" ]; then ok; else
  fail "the product has no icon for Add/Remove Programs ($(grep '^icon|' "$tmp/entries" | tr '\n' ' '))"
fi
if dir="$(installed_dir)" && cmp -s "$dir/velmora-inspector.exe" "$build/package/velmora-inspector.exe" &&
   cmp -s "$dir/velmora-inspector.com" "$build/package/velmora-inspector.com" &&
   cmp -s "$dir/README-Windows.txt" "$build/package/README-Windows.txt" &&
   [ "$(find "$dir" -type f | wc -l)" = 3 ]; then ok; else
  fail "the installed folder does not hold exactly the three files of $version"
fi
shortcut="$(find "$WINEPREFIX/drive_c" -iname 'Velmora Hardware Inspector.lnk' | head -1)"
if [ -n "$shortcut" ] && grep -qa 'velmora-inspector.exe' "$shortcut"; then ok; else
  fail "no Start-menu shortcut to velmora-inspector.exe"
fi
if [ -n "${dir:-}" ] && WINE="$wine" bash "$root/tests/windows/console_test.sh" "$dir" >"$tmp/console.log"; then ok; else
  fail "the installed companion under cmd:"
  sed 's/^/  | /' "$tmp/console.log"
fi
"$server" -w

# A downgrade is refused (1603, which Wine's exit status holds as 1603 % 256)
# and changes nothing. Its message is the launch condition's (Wine's
# msiexec logs no launch condition's text, so it is read from the package).
status=0
msiexec /i "$old_msi_path" /qn || status=$?
entries >"$tmp/entries"
if { [ "$status" = 1603 ] || [ "$status" = $((1603 % 256)) ]; } &&
   [ "$(grep -F "$title" "$tmp/entries" | grep -v '^icon|' || true)" = "$want" ] &&
   msiinfo export "$tmp/old.msi" LaunchCondition | grep -q '^NOT WIX_DOWNGRADE_DETECTED	A newer version of Velmora'; then ok; else
  fail "installing $old_version over $version was not refused with its message (status $status)"
fi

if msiexec /x "$msi_path" /qn; then ok; else fail "msiexec /x /qn failed"; fi
export_key 'HKCU\Software' "$tmp/hkcu.reg"
export_key 'HKLM\Software' "$tmp/hklm.reg"
left="$(find "$WINEPREFIX/drive_c" -iname '*velmora*' -not -path '*/windows/Installer/*' | sed "s|^$WINEPREFIX/||")"
left+="$(find "$WINEPREFIX/drive_c/windows/Installer" -type f 2>/dev/null | sed "s|^$WINEPREFIX/||")"
for reg in "$tmp/hklm.reg" "$tmp/hkcu.reg"; do
  text="$(iconv -f utf-16 -t utf-8 "$reg")" || { echo "FAIL: $reg does not decode"; exit 1; }
  # (grep finding none of them is what passes)
  left+="$(grep -iF -e velmora -e "$title" -e 5c1d7e2a -e a2e7d1c5 <<<"$text" | sed 's/^/registry: /' || true)"
done
if [ -z "$left" ]; then ok; else
  fail "after msiexec /x these are left:
$left"
fi
checks_done "msi test"
