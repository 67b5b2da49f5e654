#!/bin/bash
# A stand-in for Wine's loader in the registry check's own test: winepath
# -w and reg export, as FAKE_WINE says they behave:
#   valid      an export as reg writes it (UTF-16, byte-order mark, header)
#   fails      reg prints an error and exits 1, writing nothing
#   silent     reg exits 0 and writes nothing
#   noheader   a UTF-16 export without the header line
#   utf8       the header and the key in UTF-8, not UTF-16
#   badtail    the header, then a lone UTF-16 surrogate
#   nopath     winepath fails
set -euo pipefail
mode="${FAKE_WINE:?FAKE_WINE names the behaviour}"
utf16() { printf '\xff\xfe'; printf '%b' "$1" | iconv -f UTF-8 -t UTF-16LE; }
case "$1" in
  winepath)
    [ "$mode" = nopath ] && { echo "winepath: cannot convert $3" >&2; exit 1; }
    # Z: is the Unix root, as in a fresh prefix; Wine ends the line with CR LF.
    printf 'Z:%s\r\n' "${3//\//\\}"
    ;;
  reg)
    [ "$2" = export ] || exit 2
    file="${4#Z:}" file="${file//\\//}"
    body='[HKEY_LOCAL_MACHINE\\Software\\Velmora]\r\n"Version"="1.0"\r\n\r\n'
    case "$mode" in
      valid) utf16 "Windows Registry Editor Version 5.00\r\n\r\n$body" >"$file" ;;
      fails) echo "reg: Unable to open the registry key" >&2; exit 1 ;;
      silent) ;;
      noheader) utf16 "$body" >"$file" ;;
      utf8) printf '%b' "Windows Registry Editor Version 5.00\r\n\r\n$body" >"$file" ;;
      badtail) { utf16 "Windows Registry Editor Version 5.00\r\n\r\n$body"; printf '\x00\xd8'; } >"$file" ;;
      *) exit 2 ;;
    esac
    ;;
  *) exit 2 ;;
esac
