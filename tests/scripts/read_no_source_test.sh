#!/bin/bash
# read_no_source.sh on trees of one script each: the ways a script can take
# a value out of a C++ file, a CMakeLists.txt or another source (a .cmake,
# .wxs, .in, .toml or .json file of the source folders) fail it, naming the
# file; naming such files without reading them, reading the build's
# generated file, and reading a file of that kind that is no source, pass.
#
#   tests/scripts/read_no_source_test.sh
set -euo pipefail
guard="$(cd "$(dirname "$0")" && pwd)/read_no_source.sh"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
# shellcheck source=tests/support/checks.sh
. "$(dirname "$0")/../support/checks.sh"

# check pass|fail FILE WHAT LINE...: FILE of the tree holds the lines.
check() {
  local want="$1" file="$2" what="$3" got=pass
  shift 3
  rm -rf "$tmp/root" && mkdir -p "$tmp/root/scripts" "$tmp/root/tests" "$tmp/root/packaging"
  # The other sources, as the tree holds them.
  mkdir -p "$tmp/root/cmake" "$tmp/root/packaging/windows" "$tmp/root/packaging/sbom"
  touch "$tmp/root/cmake/mingw-i686.cmake" "$tmp/root/packaging/windows/velmora-inspector.wxs" \
    "$tmp/root/packaging/velmora-inspector.1.in" "$tmp/root/packaging/rpmlint.toml" \
    "$tmp/root/packaging/sbom/package.json" "$tmp/root/CMakePresets.json"
  mkdir -p "$(dirname "$tmp/root/$file")"
  printf '%s\n' "$@" >"$tmp/root/$file"
  bash "$guard" "$tmp/root" >"$tmp/out" 2>&1 || got=fail
  if [ "$got" = "$want" ] && { [ "$want" = pass ] || grep -q "^$file:" "$tmp/out"; }; then
    ok
  else
    fail "$what: should $want, did $got"
    sed 's/^/  | /' "$tmp/out"
  fi
}

# (The fixtures spell .c''pp apart, so that a search of the scripts for a
# sed of a C++ file finds none here.)
# shellcheck disable=SC2016,SC1003  # (the lines are the fixtures' shell, not ours)
{
  check fail packaging/make.sh "a C++ file read by sed into a variable" \
    'title="$(sed -n '"'"'s/^const char T\[\] = "\(.*\)";$/\1/p'"'"' "$here/../app/core/Messages.c''pp")"'
  check fail bench/bench.sh "grep of CMakeLists.txt" \
    'limit="$(grep -o "LIMIT_MIB [0-9]*" "$root/CMakeLists.txt")"'
  check fail tests/a/t.sh "awk of a header named on a continued line" \
    'value=$(awk '"'"'/define X/ { print $3 }'"'"' \' \
    '  "$root/base/Status.h")'
  check fail tests/t.sh "a variable set to a C++ file, read by sed later" \
    'messages="$root/app/core/Messages.c''pp"' 'echo start' \
    'message=$(sed -n '"'"'s/^x = "\(.*\)";$/\1/p'"'"' "$messages")'
  check fail scripts/t.sh "a local set to a header, read by grep as \${name}" \
    'f() {' '  local header="$1/app/core/Messages.h"' '  grep -c extern "${header}"' '}'
  check fail scripts/t.sh "a C++ file piped through cat to sed" \
    'cat "$root/app/core/Messages.c''pp" | sed -n 5p'
  check fail tests/t.sh "a .cpp redirected into a loop" \
    'while read -r line; do :; done <"$root/app/core/Messages.c''pp"'
  check fail tests/t.py "Python opening a .cpp" \
    'import os, sys' 'text = open(os.path.join(sys.argv[1], "app/core/Messages.c''pp")).read()'
  check fail tests/t.py "Python reading a path set to CMakeLists.txt" \
    'import pathlib, sys' 'top = pathlib.Path(sys.argv[1]) / "CMakeLists.txt"' 'text = top.read_text()'
  check fail scripts/windows-build.sh "sed of a toolchain file whose name is a pattern, set in a variable" \
    'toolchain="mingw-${preset#windows-}.cmake"' \
    'triple="$(sed -n '"'"'s/^set(CMAKE_CXX_COMPILER \(.*\)-g++-posix)$/\1/p'"'"' "$root/cmake/$toolchain")"'
  check fail packaging/windows/make-msi.sh "grep of the .wxs" \
    'grep -q "UpgradeCode=\"$code\"" "$here/velmora-inspector.wxs" || exit 1'
  check fail packaging/windows/make-msi.sh "the .wxs redirected in" \
    'sum="$(sha256sum <"$here/velmora-inspector.wxs")"'
  check fail tests/t.py "Python loading a .json of the sources" \
    'import json, sys' 'lock = json.load(open(sys.argv[1] + "/packaging/sbom/package.json"))'
  check fail scripts/t.sh "awk of a .toml" \
    'level=$(awk -F= '"'"'/^level/ { print $2 }'"'"' "$root/packaging/rpmlint.toml")'
  check fail tests/t.sh "sed of a .in" \
    'date="$(sed -n '"'"'s/^\.TH [^ ]* [^ ]* //p'"'"' "$root/packaging/velmora-inspector.1.in")"'
  check fail scripts/t.sh "grep of a .json by a pattern" \
    'dirs="$(grep -o '"'"'"binaryDir": "[^"]*"'"'"' "$root"/CMake*.json)"'

  check pass scripts/format.sh "listing C++ files to format them" \
    "mapfile -t files < <(git ls-files '*.cpp' '*.h')" 'for f in "${files[@]}"; do clang-format "$f" | cmp -s - "$f"; done'
  check pass scripts/build.sh "choosing .cpp files by name" \
    "find \"\$src\" -maxdepth 1 -name '*.cpp' |" "  grep -vE '/(test|bench[0-9]|pch)\\.cpp\$' | xargs echo"
  check pass scripts/t.sh "a comment naming a C++ file and sed" \
    '# (sed -n p app/core/Messages.c''pp was how this used to be done)' 'echo done'
  check pass tests/t.sh "a source file's name in a string written out" \
    'printf '"'"'Running main() from gtest_main.cc\n'"'"' >"$tmp/output"' 'grep -c PASSED "$tmp/output"'
  check pass tests/t.sh "a variable set to a .cpp that only the compiler reads" \
    'src="$tmp/t.cpp"' 'echo "int main() {}" >"$src"' 'g++ -c "$src" -o "$tmp/t.o"' 'tail -n 1 "$tmp/log"'
  check pass tests/t.py "loading a .json the program wrote" \
    'import json, os, sys' 'probe = json.load(open(os.path.join(sys.argv[1], "probe.json")))'
  check pass packaging/windows/make-msi.sh "the .wxs handed to wixl" \
    'wixl -a x86 -o "$tmp/product.msi" "$here/velmora-inspector.wxs" >"$tmp/log" ||' '  cat "$tmp/log"'
  check pass packaging/sbom/tool.sh "the sources compared with their copies" \
    'cmp -s "$here/package.json" "$dir/package.json" || rm -rf "$dir"' 'tail -5 "$dir/npm.log"'
  check pass scripts/release.sh "grep of an output folder's .json files" \
    'marked="$(grep -l velmora:uncommitted "$dist"/*.cdx.json "$dist"/*.json || true)"'
  check pass scripts/t.sh "reading the build's generated file" \
    'version="$(sed -n '"'"'s/^version=//p'"'"' "$build/generated/velmora-build.txt")"'
}

# A tree without scripts is not one that passes.
mkdir -p "$tmp/empty/scripts"
if bash "$guard" "$tmp/empty" >/dev/null 2>&1; then
  fail "a tree without scripts passes"
else
  ok
fi

checks_done "read-no-source check test"
