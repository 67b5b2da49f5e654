#!/bin/bash
# The MSI is reproducible: make-msi.sh run on copies of one build's files in
# two folders, their file times, umask and time zone apart, and a few
# seconds apart, gives the same bytes (diffoscope shows where they differ,
# where it is installed). Its summary holds SOURCE_DATE_EPOCH's time and a
# package code derived from the files: a changed file gets another code,
# another epoch another time.
#
#   tests/windows/msi_repro_test.sh BUILD
#
# BUILD holds package/ (the MSI's files) and generated/velmora-build.txt.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "$1" && pwd)"
# shellcheck source=scripts/build-info.sh
. "$root/scripts/build-info.sh"
version="$(velmora_build_value "$build" version)"
title="$(velmora_build_value "$build" application_title)"
upgrade_code="$(velmora_build_value "$build" msi_upgrade_code)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
# shellcheck source=tests/support/checks.sh
. "$root/tests/support/checks.sh"

# msi NAME EPOCH [ENV...]: $tmp/NAME/out.msi from a copy of the files.
msi() {
  local name="$1" epoch="$2"
  shift 2
  mkdir -p "$tmp/$name"
  cp -r "$build/package" "$tmp/$name/stage"
  (cd "$tmp/$name" && env SOURCE_DATE_EPOCH="$epoch" "$@" \
     bash "$root/packaging/windows/make-msi.sh" stage out.msi "$version" "$title" "$upgrade_code" 2>/dev/null)
}
summary() { msiinfo suminfo "$tmp/$1/out.msi" | sed -n "s/^$2: //p"; }

msi first 1700000000 TZ=UTC
sleep 2
mkdir -p "$tmp/second"
cp -r "$build/package" "$tmp/second/stage"
touch -d '2011-12-13 14:15:16' "$tmp/second/stage"/*
(cd "$tmp/second" && umask 077 && SOURCE_DATE_EPOCH=1700000000 TZ=Asia/Tokyo \
   bash "$root/packaging/windows/make-msi.sh" stage out.msi "$version" "$title" "$upgrade_code" 2>/dev/null)
if cmp -s "$tmp/first/out.msi" "$tmp/second/out.msi"; then ok; else
  fail "two MSIs of the same files differ"
  if command -v diffoscope >/dev/null; then
    diffoscope "$tmp/first/out.msi" "$tmp/second/out.msi" | head -60 || true
  fi
fi

# The summary: the epoch's time, and a package code that is no random one.
created="$(summary first Created)"
if [ "$created" = "$(LC_ALL=C TZ=UTC date -d @1700000000 '+%a %b %e %H:%M:%S %Y')" ] &&
   [ "$(summary first 'Last saved')" = "$created" ]; then ok; else
  fail "the MSI's times are '$created' and '$(summary first 'Last saved')', not SOURCE_DATE_EPOCH's"
fi
code="$(summary first 'Revision number (UUID)')"
mkdir -p "$tmp/changed"
cp -r "$build/package" "$tmp/changed/stage"
printf ' ' >>"$tmp/changed/stage/README-Windows.txt"
(cd "$tmp/changed" && SOURCE_DATE_EPOCH=1700000000 \
   bash "$root/packaging/windows/make-msi.sh" stage out.msi "$version" "$title" "$upgrade_code" 2>/dev/null)
other="$(summary changed 'Revision number (UUID)')"
if [[ "$code" =~ ^\{[0-9A-F-]{36}\}$ ]] && [ "$other" != "$code" ]; then ok; else
  fail "the package code '$code' does not change with the files ('$other')"
fi
msi later 1800000000
if [ "$(summary later 'Revision number (UUID)')" = "$code" ] &&
   ! cmp -s "$tmp/first/out.msi" "$tmp/later/out.msi"; then ok; else
  fail "another SOURCE_DATE_EPOCH did not change the time alone"
fi

checks_done "msi reproducibility"
