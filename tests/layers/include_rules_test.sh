#!/bin/bash
# include_rules.sh on trees of one file each: an include that breaks the
# layers fails it, naming the file; the includes each floor may make pass.
#
#   tests/layers/include_rules_test.sh
set -euo pipefail
rules="$(cd "$(dirname "$0")" && pwd)/include_rules.sh"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
passed=0 failed=0

# check pass|fail FILE system|own HEADER: a tree whose one FILE includes
# HEADER, a header of the system (<HEADER>) or one of ours ("HEADER").
check() {
  local want="$1" file="$2" line="#include \"$4\"" got=pass
  [ "$3" = own ] || line="#include <$4>"
  rm -rf "$tmp/root" && mkdir -p "$tmp/root/$(dirname "$file")"
  printf '%s\n' "$line" >"$tmp/root/$file"
  bash "$rules" "$tmp/root" >"$tmp/out" 2>&1 || got=fail
  if [ "$got" = "$want" ] && { [ "$want" = pass ] || grep -q "^FAIL: $file:1 " "$tmp/out"; }; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: $file with $line: should $want, did $got"
    sed 's/^/  | /' "$tmp/out"
  fi
}

check fail app/gui/Main.cpp own app/win32/WideText.h
check fail app/win32/MainWin32.h own app/gui/Main.h
check fail app/gui/Main.h own app/velmora_main_posix.cpp
check fail app/gui/Main.cpp own tests/support/FakePlatform.h
check fail app/velmora_main_posix.cpp own tests/support/FakePlatform.h
check fail app/velmora_main_win.cpp own bench/BenchDocument.h
check fail app/cli/Terminal.cpp system unistd.h
check fail app/cli/Terminal.h own app/gui/WindowModule.h
check fail app/core/Messages.cpp system windows.h
check fail app/core/Messages.h own app/cli/ExitStatus.h
check fail si/SIBase.h system QString
check fail hardware/BuiltInSealKey.cpp.in system sys/stat.h
check fail platform/Platform.h own si/SIBase.h

check pass app/gui/Main.cpp system QWidget
check pass app/gui/WindowModule.cpp own app/cli/ExitStatus.h
check pass app/win32/MainWin32.h system windows.h
check pass app/velmora_main_posix.cpp system dlfcn.h
check pass app/velmora_main_posix.cpp own app/gui/WindowModule.h
check pass app/velmora_main_win.cpp own app/win32/MainWin32.h
check pass app/cli/CommandLineOptions.cpp system CLI/CLI.hpp
check pass app/core/Messages.cpp own platform/TextCodec.h
check pass platform/PosixPlatform.cpp system sys/stat.h

echo "include rules check test: $passed passed, $failed failed"
[ "$failed" = 0 ]
