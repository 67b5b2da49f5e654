# shellcheck shell=bash
# Sourced by the MSI test: Windows paths from winepath, and registry exports
# by Wine's reg, each checked before it is used. reg can fail, or leave no
# file, and an earlier export of the same file, or none at all, must then not
# be read as the registry.
#
#   velmora_winepath WINE PATH
#       prints PATH as Windows names it; on failure says why on standard
#       error and returns 1
#   velmora_reg_export WINE KEY FILE
#       exports KEY to FILE (a Unix path); on failure says why on standard
#       error (the key, reg's status and what Wine printed) and returns 1

# What reg export writes first, in UTF-16 with a byte-order mark.
velmora_reg_header='Windows Registry Editor Version 5.00'

velmora_winepath() {
  local wine="$1" path="$2" errors windows status=0
  # (what winepath says on standard error does not belong in the path)
  errors="$(mktemp)"
  windows="$("$wine" winepath -w "$path" 2>"$errors")" || status=$?
  windows="${windows//$'\r'/}"
  if [ "$status" != 0 ] || [ -z "$windows" ]; then
    echo "winepath -w $path: status $status, path '$windows': $(cat "$errors")" >&2
    rm -f "$errors"
    return 1
  fi
  rm -f "$errors"
  printf '%s\n' "$windows"
}

velmora_reg_export() {
  local wine="$1" key="$2" file="$3" target out status=0 first
  rm -f "$file"
  target="$(velmora_winepath "$wine" "$file")" || return 1
  out="$("$wine" reg export "$key" "$target" /y 2>&1)" || status=$?
  if [ "$status" != 0 ]; then
    echo "reg export $key: status $status: $out" >&2
    return 1
  fi
  if [ ! -s "$file" ]; then
    echo "reg export $key (status 0) left no file, or an empty one, at $file: $out" >&2
    return 1
  fi
  # The byte-order mark and the header are the first 2 + 2 * 36 bytes; the
  # rest must decode too, as the readers of the file decode all of it.
  first="$(head -c 74 "$file" | iconv -f UTF-16 -t UTF-8 2>/dev/null)" || first=""
  if [ "$first" != "$velmora_reg_header" ] || ! iconv -f UTF-16 -t UTF-8 "$file" >/dev/null 2>&1; then
    echo "reg export $key (status 0) wrote $file not in UTF-16 or without the" \
      "'$velmora_reg_header' header: $out" >&2
    return 1
  fi
}
