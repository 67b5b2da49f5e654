#!/bin/bash
# Formats the C++ sources with clang-format and the style in .clang-format.
#
#   scripts/format.sh           rewrite every file that is not formatted
#   scripts/format.sh --check   only say which are not, and fail if any
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
command -v clang-format >/dev/null || { echo "clang-format is missing (Debian's clang-format)" >&2; exit 1; }
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--check" ]; then
  bad=()
  for f in "${files[@]}"; do
    clang-format "$f" | cmp -s - "$f" || bad+=("$f")
  done
  if [ ${#bad[@]} -gt 0 ]; then
    printf 'not formatted (scripts/format.sh rewrites them):\n' >&2
    printf '  %s\n' "${bad[@]}" >&2
    exit 1
  fi
  echo "format check: passed (${#files[@]} files)"
  exit 0
fi
clang-format -i "${files[@]}"
