#!/bin/bash
# lintian_check.sh against a stand-in lintian: it passes only where lintian
# ran cleanly, so a lintian that stops at once, or one that warns, fails it.
set -euo pipefail
check="$(cd "$(dirname "$0")" && pwd)/lintian_check.sh"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
# shellcheck source=tests/support/checks.sh
. "$(dirname "$0")/../support/checks.sh"
# Each case: the stand-in's status|what it prints|the check's status.
while IFS='|' read -r status text want; do
  printf '#!/bin/sh\nprintf "%%b" "%s"\nexit %s\n' "$text" "$status" >"$tmp/lintian"
  chmod +x "$tmp/lintian"
  got=0
  PATH="$tmp:$PATH" bash "$check" /nonexistent.deb >"$tmp/out" 2>&1 || got=$?
  if [ "$got" = "$want" ]; then ok; else
    fail "lintian exiting $status with '$text': the check exited $got, not $want"
    sed 's/^/  | /' "$tmp/out"
  fi
done <<'CASES'
0||0
0|running with root privileges is not recommended!\n|0
0|N: a note\nI: some-info-tag\n|0
25|Unknown tag running-with-root-privileges. at Profile.pm line 553.\n|1
2||1
0|W: pkg: desktop-command-not-in-package x [usr/share/applications/x.desktop]\n|1
0|E: pkg: some-error\n|1
1|E: pkg: some-error\n|1
CASES
checks_done "lintian check test"
