#!/bin/bash
# The MSI test's registry export check, without Wine: a stand-in loader
# (fake_wine.sh) exports in each way reg can go wrong, over an earlier good
# export of the same file, and only the good export may pass.
#
#   tests/windows/registry_check_test.sh
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=tests/windows/registry.sh
. "$here/registry.sh"
# shellcheck source=tests/support/checks.sh
. "$here/../support/checks.sh"
command -v iconv >/dev/null || checks_skip "registry check test" "no iconv"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
install -m 755 "$here/fake_wine.sh" "$tmp/wine"
# (a space in the folder, as in "Program Files")
mkdir "$tmp/a prefix"
file="$tmp/a prefix/hklm.reg"

# behaviour|whether the export passes
cases=(
  "valid|pass"
  "fails|fail"
  "silent|fail"
  "noheader|fail"
  "utf8|fail"
  "badtail|fail"
  "nopath|fail"
)
for entry in "${cases[@]}"; do
  mode="${entry%|*}" want="${entry#*|}"
  # A good export from before, which no failed export may leave to be read.
  FAKE_WINE=valid "$tmp/wine" reg export 'HKLM\Software' "Z:${file//\//\\}" /y
  got=pass
  FAKE_WINE="$mode" velmora_reg_export "$tmp/wine" 'HKLM\Software' "$file" 2>"$tmp/err" || got=fail
  if [ "$got" = "$want" ] && { [ "$got" = fail ] || [ -s "$file" ]; } &&
     { [ "$got" = pass ] || [ -s "$tmp/err" ]; }; then
    ok
  else
    fail "an export that is '$mode' should $want the check, it did $got: $(cat "$tmp/err")"
  fi
done

# A failed reg names the key, its status and what it printed.
FAKE_WINE=fails velmora_reg_export "$tmp/wine" 'HKCU\Software' "$file" 2>"$tmp/err" || true
if grep -qF 'HKCU\Software' "$tmp/err" && grep -qF 'status 1' "$tmp/err" &&
   grep -qF 'Unable to open the registry key' "$tmp/err"; then
  ok
else
  fail "a failed reg export is reported as: $(cat "$tmp/err")"
fi

checks_done "registry check test"
