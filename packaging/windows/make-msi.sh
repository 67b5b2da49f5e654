#!/bin/bash
# Builds the Windows installer from the shipped files with Debian's wixl
# (msitools), and writes its product name, the window's Bulgarian title,
# with msibuild.
#
#   packaging/windows/make-msi.sh STAGE OUTPUT VERSION TITLE UPGRADE_CODE
#
# STAGE holds velmora-inspector.exe, velmora-inspector.com,
# README-Windows.txt and velmora-inspector.ico (the build's package/ folder).
# TITLE is the product name and UPGRADE_CODE the product's UpgradeCode, the
# build's application_title and msi_upgrade_code (generated/velmora-build.txt,
# scripts/build-info.sh).
# The ProductCode is derived from VERSION (a name-based UUID under the
# UpgradeCode, msi_codes.py), so each version has its own and a rebuild
# keeps it.
#
# The same files give the same bytes: wixl's random package code is
# replaced by one derived from what the package holds (the files, the .wxs,
# the version and the name), and its times, the summary's and those of the
# files in the cabinet, are SOURCE_DATE_EPOCH (by default the last commit's
# time), in UTC.
#
# wixl 0.101 writes an empty ProductName to the Property table for a name
# outside ASCII, whatever codepage the .wxs names. msibuild sets the
# database's codepage to 1251 from an .idt and then the name by a query;
# the string pool then holds it in Windows-1251, which Windows Installer
# shows in Add/Remove Programs.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
[ $# = 5 ] || { echo "usage: make-msi.sh STAGE OUTPUT VERSION TITLE UPGRADE_CODE" >&2; exit 64; }
stage="$1"
output="$2"
version="$3"
title="$4"
upgrade_code="$5"
[[ "$upgrade_code" =~ ^[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}$ ]] ||
  { echo "make-msi.sh: no UpgradeCode (a UUID in lower case): '$upgrade_code'" >&2; exit 1; }

# (The query below takes it between quotes.)
case "$title" in
  "" | *"'"*) echo "make-msi.sh: no usable product name (empty, or with a quote): '$title'" >&2; exit 1 ;;
esac
product_code="$(python3 "$here/msi_codes.py" product "$upgrade_code" "$version")"

epoch="${SOURCE_DATE_EPOCH:-$(git -C "$here" log -1 --format=%ct 2>/dev/null || date +%s)}"
case "$epoch" in
  "" | *[!0-9]*) echo "make-msi.sh: SOURCE_DATE_EPOCH is not a time in seconds: '$epoch'" >&2; exit 1 ;;
esac
files=(velmora-inspector.exe velmora-inspector.com README-Windows.txt velmora-inspector.ico)

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
output="$(cd "$(dirname "$output")" && pwd)/$(basename "$output")"
# The cabinet keeps each file's time (as local time): copies at the epoch.
mkdir "$tmp/stage"
for f in "${files[@]}"; do
  cp "$stage/$f" "$tmp/stage/$f"
  touch -d "@$epoch" "$tmp/stage/$f"
done
export TZ=UTC
digest="$( (cd "$tmp/stage" && sha256sum "${files[@]}"; cd "$here" && sha256sum velmora-inspector.wxs
                  printf '%s\n' "$version" "$title") | sha256sum | cut -d' ' -f1)"
package_code="$(python3 "$here/msi_codes.py" package "$upgrade_code" "$digest")"
# wixl takes the files by their names, relative to where it runs.
(cd "$tmp/stage" && wixl -a x86 -D Version="$version" -D ProductCode="$product_code" -D UpgradeCode="$upgrade_code" \
  -o "$tmp/product.msi" "$here/velmora-inspector.wxs") >"$tmp/wixl.log" 2>&1 ||
  { cat "$tmp/wixl.log" >&2; echo "make-msi.sh: wixl failed" >&2; exit 1; }
printf '\r\n1251\t_ForceCodepage\r\n' >"$tmp/_ForceCodepage.idt"
(cd "$tmp" && msibuild product.msi -i _ForceCodepage.idt \
  -q "UPDATE Property SET Value = '$title' WHERE Property = 'ProductName'")
# Read back: a name lost on the way fails the build, not the install.
name="$(msiinfo export "$tmp/product.msi" Property | sed -n 's/^ProductName\t\(.*\)\r$/\1/p')"
[ "$name" = "$title" ] || { echo "make-msi.sh: the MSI's ProductName is '$name', not '$title'" >&2; exit 1; }
/usr/bin/python3 "$here/msi_summary.py" "$tmp/product.msi" "$package_code" "$epoch"
mv "$tmp/product.msi" "$output"
echo "built $output ($version, ProductCode {$product_code}, package code $package_code)" >&2
