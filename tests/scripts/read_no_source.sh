#!/bin/bash
# Fails when a script takes a value out of the sources (a C++ file, a
# CMakeLists.txt, or a .cmake, .wxs, .in, .toml or .json file of the source
# folders), where a reformat or a move breaks it without a word. What
# a script needs of a build is in the build's generated/velmora-build.txt
# (scripts/build-info.sh); what it needs of the program, the program prints.
#
#   tests/scripts/read_no_source.sh [ROOT]
#
# Looks at every *.sh and *.py under ROOT's scripts/, bench/, tests/,
# packaging/ and deploy/ (by default the tree this file is in), lines
# continued with a backslash taken as one and comment lines left out, for a
# line that names a .cpp, .h or CMakeLists.txt file, or a file whose name is
# one of the other sources' (a pattern such as mingw-*.cmake included), or a
# variable set to one, together with something that reads it: sed, grep, awk
# and the like, a < redirection, or Python's open() and read_text().
set -euo pipefail
root="$(cd "${1:-$(dirname "$0")/../..}" && pwd)"
self="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=tests/support/checks.sh
. "$self/../support/checks.sh"

cd "$root"
mapfile -t files < <(find scripts bench tests packaging deploy -type f \( -name '*.sh' -o -name '*.py' \) \
  -not -path 'tests/scripts/read_no_source*' 2>/dev/null | sort)

[ "${#files[@]}" -gt 0 ] || { echo "FAIL: no scripts under $root"; exit 1; }
# The names of the other sources: those of the source folders and the top.
sources="$( { find base platform si hardware app bench cmake packaging deploy docs -type f 2>/dev/null
              find . -maxdepth 1 -type f; } |
  grep -E '\.(cmake|wxs|in|toml|json)$' | sed 's|.*/||' | sort -u | tr '\n' ' ')"
found="$(awk -v sources="$sources" -f "$self/read_no_source.awk" "${files[@]}")"

if [ -n "$found" ]; then
  echo "FAIL: these lines take a value out of the sources; read the build's"
  echo "generated/velmora-build.txt (scripts/build-info.sh), or ask the program, instead:"
  printf '%s\n' "$found"
  exit 1
fi
ok "none of ${#files[@]} scripts reads a C++ source or a CMakeLists.txt"
checks_done "scripts read no source"
