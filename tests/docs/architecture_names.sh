#!/bin/bash
# Every name docs/ARCHITECTURE.md gives in `code` is in the tree: a path
# (a pattern such as cmake/mingw-*.cmake included) names a file or folder,
# from the top or below one; a file's name names a file; any other name is
# a word of the sources, outside docs/ and CHANGELOG.md. Options, system
# paths and texts with blanks are not looked up.
#
#   tests/docs/architecture_names.sh [ROOT [MAP]]
set -euo pipefail
root="$(cd "${1:-$(dirname "$0")/../..}" && pwd)"
map="${2:-$root/docs/ARCHITECTURE.md}"
cd "$root"
missing=0 names=0

# Whether a file or folder of the tree ends in the path (a pattern) given.
in_tree() {
  local path="$1"
  # shellcheck disable=SC2086  # (the path is a pattern)
  compgen -G "$path" >/dev/null && return 0
  [ -n "$(find . -path ./.git -prune -o -path "*/$path" -print -quit 2>/dev/null)" ]
}

# shellcheck disable=SC2016  # (the backquotes are the map's, not the shell's)
mapfile -t spans < <(grep -o '`[^`]*`' "$map" | tr -d '`' | sort -u)
[ "${#spans[@]}" -gt 0 ] || { echo "FAIL: $map names nothing"; exit 1; }
for name in "${spans[@]}"; do
  case "$name" in
    *' '* | -* | .* | /* | *[\'\<\[]* | '') continue ;;
  esac
  names=$((names + 1))
  word="${name%%(*}"
  word="${word##*::}"
  if [[ "$word" == */* ]]; then
    in_tree "${word%/}" && continue
  elif [[ "$word" =~ \.[a-z]+$ ]]; then
    [ -z "$(find . -path ./.git -prune -o -name "$word" -print -quit)" ] || continue
  else
    grep -rqwF --exclude-dir=.git --exclude-dir='build*' --exclude-dir=docs --exclude=CHANGELOG.md \
      -- "$word" . && continue
  fi
  echo "FAIL: $map names \`$name\`, which the tree does not hold"
  missing=$((missing + 1))
done

[ "$missing" = 0 ] || exit 1
echo "every one of the $names names of $map looked up is in the tree"
