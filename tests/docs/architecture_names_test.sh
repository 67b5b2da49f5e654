#!/bin/bash
# architecture_names.sh on maps of one line each, against this tree: a name
# the tree does not hold fails it, naming the name; names it holds pass.
#
#   tests/docs/architecture_names_test.sh
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
passed=0 failed=0
# (Made here, so that no file of the tree holds them.)
gone="NoSuchFunction$$" gone_file="platform/NoSuch$$.cpp"

# check pass|fail NAME LINE: a map of the one LINE.
check() {
  local want="$1" name="$2" got=pass
  printf '%s\n' "$3" >"$tmp/map.md"
  bash "$here/architecture_names.sh" "$here/../.." "$tmp/map.md" >"$tmp/out" 2>&1 || got=fail
  if [ "$got" = "$want" ] && { [ "$want" = pass ] || grep -qF -- "$name" "$tmp/out"; }; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: a map naming $name: should $want, did $got"
    sed 's/^/  | /' "$tmp/out"
  fi
}

check fail "$gone" "| the core | \`$gone\`, \`CPlatform\` |"
check fail "$gone(ui)" "1. \`TMainForm::Button1Click\` calls \`$gone(ui)\`."
check fail "CPlatform::$gone" "through \`CPlatform::$gone\`"
check fail "$gone_file" "\`$gone_file\` and \`platform/PosixPlatform.cpp\`"
check fail "NoSuch$$.cpp" "beside it, \`NoSuch$$.cpp\`"
check fail "cmake/nosuch-$$-*.cmake" "builds for Windows: \`cmake/nosuch-$$-*.cmake\`"
check pass "names the tree holds" \
  "\`RunInspection(ui)\`, \`CInspectionUi::ShowMessage\`, \`cmake/mingw-*.cmake\`, \`plugins/modules/velmora_host.py\`, \`Status.h\`, \`app/gui/\`"
check pass "options, system paths and texts" "\`--show\`, \`/proc/cpuinfo\`, \`.wxs\`, \`velmora-inspector: \`"
check fail "nothing" "a map without names"

echo "architecture names check test: $passed passed, $failed failed"
[ "$failed" = 0 ]
