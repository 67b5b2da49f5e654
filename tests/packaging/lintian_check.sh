#!/bin/bash
# Debian's lintian over the given packages, checked together: passes only
# when lintian ran to its end and reported no error or warning.
# Usage: lintian_check.sh DEB...
set -euo pipefail
# shellcheck source=tests/support/checks.sh
. "$(dirname "$0")/../support/checks.sh"
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
status=0
lintian --tag-display-limit 0 --fail-on error,warning "$@" >"$out" 2>&1 || status=$?
tags="$(grep -E '^[EW]: ' "$out" || true)"
if [ "$status" != 0 ] || [ -n "$tags" ]; then
  echo "lintian (status $status):"
  # (Its notice that root runs it is not a finding.)
  grep -v '^running with root privileges is not recommended!$' "$out" | sed 's/^/  | /'
  exit 1
fi
ok "lintian: no error or warning in $*"
checks_done "lintian check"
