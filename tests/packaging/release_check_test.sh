#!/bin/bash
# scripts/release.sh before it builds anything: wrong arguments are a usage
# error (64), and --check refuses a release whose SHA256SUMS does not match
# a file, one that SHA256SUMS leaves a file out of, and a folder that holds
# no release, each with status 1 and no build begun; a security contact
# that is no e-mail or https:// address stops a release before anything.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
# shellcheck source=tests/support/checks.sh
. "$root/tests/support/checks.sh"
export VELMORA_RELEASE_WORK="$tmp/work"

# run ARGS...: release.sh's status, its messages in $tmp/log.
run() {
  local status=0
  bash "$root/scripts/release.sh" "$@" >"$tmp/log" 2>&1 </dev/null || status=$?
  echo "$status"
}
for args in "--no-such-option" "--check a b" "HEAD HEAD" "--build-tree only-one"; do
  # shellcheck disable=SC2086  # (each case is its words)
  status="$(run $args)"
  if [ "$status" = 64 ]; then ok; else fail "release.sh $args: status $status, not 64"; fi
done

# A release folder: two files, release-info.txt and their sums.
make_dist() {
  rm -rf "$tmp/dist" && mkdir "$tmp/dist"
  echo package >"$tmp/dist/velmora-inspector_1.0.0_amd64.deb"
  echo '{}' >"$tmp/dist/velmora-inspector_1.0.0_amd64.deb.cdx.json"
  printf 'version=1.0.0\ncommit=%s\nsource_date_epoch=1700000000\nsigned=no\n' "$(printf '%040d' 0)" \
    >"$tmp/dist/release-info.txt"
  (cd "$tmp/dist" && sha256sum ./*.deb ./*.json release-info.txt >SHA256SUMS)
}
while IFS='|' read -r what change; do
  make_dist
  rm -rf "$tmp/work"
  (cd "$tmp/dist" && eval "$change")
  status="$(run --check "$tmp/dist")"
  if [ "$status" = 1 ] && [ ! -e "$tmp/work" ]; then ok; else
    fail "--check of a release with $what: status $status$([ -e "$tmp/work" ] && echo ', and it began a build')"
    sed 's/^/  | /' "$tmp/log"
  fi
done <<'CASES'
a package changed after its sum was taken|echo changed >>velmora-inspector_1.0.0_amd64.deb
a file left out of SHA256SUMS|sed -i '/cdx.json/d' SHA256SUMS
a malformed line in SHA256SUMS|echo 'not a sum' >>SHA256SUMS
no release-info.txt|rm release-info.txt
a commit that is no commit|sed -i 's/^commit=.*/commit=HEAD; rm -rf \//' release-info.txt; sha256sum ./*.deb ./*.json release-info.txt >SHA256SUMS
CASES

# The security contact: an e-mail address or an https:// address, or the
# release stops before anything, with status 1. (A good one gets as far as
# the commit, which here is none: 64.)
while IFS='|' read -r want contact; do
  rm -rf "$tmp/work"
  status="$(export VELMORA_SECURITY_CONTACT="$contact"; run no-such-commit)"
  said="$(grep -c '^VELMORA_SECURITY_CONTACT is neither' "$tmp/log" || true)"
  if [ "$status" = "$want" ] && [ "$said" = "$([ "$want" = 1 ] && echo 1 || echo 0)" ] && [ ! -e "$tmp/work" ]; then ok; else
    fail "VELMORA_SECURITY_CONTACT='$contact': status $status, not $want"; sed 's/^/  | /' "$tmp/log"
  fi
done < <(printf '1|security@velmora.example\033[8m hidden\n'; cat <<'CASES'
64|security@velmora.example
64|sec.team+cra_2026@mail.velmora.example
64|https://velmora.example
64|https://velmora.example/security/report%20it.html
64|https://security.velmora.example:8443/
1|[security@velmora.example](https://evil.example/)
1|<img src=x onerror=alert(1)>
1|security@velmora.example<img src=x onerror=alert(1)>
1|**security**@velmora.example
1|security@velmora.example (mornings)
1|mailto:security@velmora.example
1|http://velmora.example/security
1|javascript:alert(1)
1|https://velmora.example/a?b=c&d=e
1|https://velmora.example/"onmouseover="x
1|https://velmora.example/%zz
1|security@localhost
1|security@-velmora.example
1|@velmora.example
1|https://
CASES
)

checks_done "release check test"
