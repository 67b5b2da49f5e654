#!/bin/bash
# A file's QR code read back by a reader of its own (zbarimg): the picture
# --png writes, and pictures that terminal_qr_png.py draws from what the
# terminal shows (half blocks; ASCII in a KOI8-R terminal); from each text
# read, --from-text must rebuild a file that cmp finds identical. Over a
# table of files: the shortest, Cyrillic texts, a description at the largest
# size one code holds; one byte more is refused, saying the file's size.
# Needs HARDWARE_SEAL_KEY, to write the files.
#   qr_scan.sh PROGRAM
set -euo pipefail
program="$1"
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=tests/support/checks.sh
. "$here/../../support/checks.sh"
suite="QR code scanned"
command -v zbarimg >/dev/null || checks_skip "$suite" "zbarimg (zbar-tools) is missing"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export LC_ALL=C.UTF-8
status=0
"$program" --qr "$tmp/none.si" >/dev/null 2>&1 || status=$?
[ "$status" != 64 ] || checks_skip "$suite" "this program makes no QR codes"

# write NAME FILE DESCRIPTION: a file as the inspector writes it.
write() { "$program" --name "$1" --description "$3" --output "$2" >/dev/null 2>&1; }
# The first N characters of one fixed run of letters and digits, which
# deflate shortens only a little.
noise() { python3 -c 'import random, sys; random.seed(7)
print("".join(random.choice("ABCDEFGHJKLMNPQRSTUVWXYZ23456789") for _ in range(int(sys.argv[1]))))' "$1"; }
# Whether one code holds the file.
fits() { ! "$program" --text "$1" --json | grep -q '"qr_version": null'; }
# scanned PICTURE: what zbarimg reads in it.
scanned() { zbarimg --raw -q "$1" 2>/dev/null | sed '$!d'; }

# check FILE HOW TEXT: the text read back rebuilds the file.
check() {
  local file="$1" how="$2" text="$3"
  rm -f "$tmp/back.si"
  if [[ "$text" != *VELMORA-SI1:* ]]; then
    fail "$(basename "$file"), $how: zbarimg read no text form (${text:0:40})"
  elif "$program" --from-text "$text" --output "$tmp/back.si" >/dev/null 2>&1 &&
    cmp -s "$file" "$tmp/back.si"; then
    ok
  else
    fail "$(basename "$file"), $how: --from-text did not rebuild the file"
  fi
}

koi8=()
mkdir "$tmp/locale"
if localedef -i ru_RU -f KOI8-R "$tmp/locale/ru_RU.KOI8-R" >/dev/null 2>&1; then
  koi8=(env LOCPATH="$tmp/locale" LC_ALL=ru_RU.KOI8-R)
fi

write a "$tmp/short.si" ""
write "Сървър 1" "$tmp/cyrillic.si" 'Стая 3, шкаф 12: „сървърът на склада“'
# The largest description whose file one code holds: low fits, high not.
low=0 high=6000
while [ $((high - low)) -gt 1 ]; do
  middle=$(((low + high) / 2))
  write PC "$tmp/probe.si" "$(noise "$middle")"
  if fits "$tmp/probe.si"; then low=$middle; else high=$middle; fi
done
write PC "$tmp/largest.si" "$(noise "$low")"
write PC "$tmp/over.si" "$(noise "$high")"

for file in "$tmp/short.si" "$tmp/cyrillic.si" "$tmp/largest.si"; do
  if ! fits "$file"; then
    fail "$(basename "$file") does not fit one code"
    continue
  fi
  "$program" --qr "$file" --png "$tmp/code.png" >/dev/null
  check "$file" "--png" "$(scanned "$tmp/code.png")"
  "$program" --qr "$file" | python3 "$here/terminal_qr_png.py" "$tmp/blocks.png"
  check "$file" "half blocks" "$(scanned "$tmp/blocks.png")"
  if [ "${#koi8[@]}" -gt 0 ]; then
    "${koi8[@]}" "$program" --qr "$file" >"$tmp/ascii.txt"
    if grep -q '##' "$tmp/ascii.txt"; then ok; else fail "a KOI8-R terminal got no ASCII drawing"; fi
    python3 "$here/terminal_qr_png.py" "$tmp/ascii.png" <"$tmp/ascii.txt"
    check "$file" "ASCII" "$(scanned "$tmp/ascii.png")"
  else
    skip "a KOI8-R terminal: localedef cannot make ru_RU.KOI8-R"
  fi
done

# Standard input, as a mail's text reaches it.
"$program" --text "$tmp/cyrillic.si" | "$program" --from-text - --output "$tmp/back.si" >/dev/null
if cmp -s "$tmp/cyrillic.si" "$tmp/back.si"; then ok; else fail "--from-text - did not rebuild the file"; fi

# One byte over: refused, with its size, and no picture.
size="$(stat -c %s "$tmp/over.si")"
status=0
"$program" --qr "$tmp/over.si" --png "$tmp/over.png" >/dev/null 2>"$tmp/over.err" || status=$?
if [ "$status" = 1 ] && grep -q "$size" "$tmp/over.err" && [ ! -e "$tmp/over.png" ]; then
  ok "a file of $size bytes, one over the largest, is refused"
else
  fail "a file one byte over the largest: status $status, $(cat "$tmp/over.err")"
fi
checks_done "$suite"
