#!/bin/bash
# The Debian changelog made from CHANGELOG.md (cmake/Changelog.cmake): a
# small changelog gives exactly the bytes written out below; items under
# [Unreleased] become an UNRELEASED entry only for a version without a
# section; each malformed changelog in the table stops the build. Then the
# build's own changelog (made from the project's CHANGELOG.md) is one that
# dpkg-parsechangelog reads without a warning, for the build's version.
#
#   tests/packaging/changelog_test.sh BUILD
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "$1" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
# shellcheck source=tests/support/checks.sh
. "$root/tests/support/checks.sh"
contact="Velmora <support@velmora.invalid>"

# convert VERSION: $tmp/in.md to $tmp/out, its status printed.
convert() {
  local status=0
  rm -f "$tmp/out"
  SOURCE_DATE_EPOCH=1700000000 cmake -DSOURCE="$tmp/in.md" -DOUTPUT="$tmp/out" -DVERSION="$1" \
    -DPACKAGE=velmora-inspector -DCONTACT="$contact" -P "$root/cmake/Changelog.cmake" >"$tmp/log" 2>&1 || status=$?
  echo "$status"
}

cat >"$tmp/in.md" <<'MD'
# Changelog

Anything before the first section is left out.

## [Unreleased]

## [1.0.1] - 2024-02-29

### Fixed

- `--show` reads a file; then a line with a semicolon
  continues here.

### Added

- Second item.

## [1.0.0] - 2023-01-01

### Added

- First.
MD
printf '%s\n' \
  'velmora-inspector (1.0.1) stable; urgency=medium' '' \
  '  * --show reads a file; then a line with a semicolon' \
  '    continues here.' \
  '  * Second item.' '' \
  ' -- Velmora <support@velmora.invalid>  Thu, 29 Feb 2024 00:00:00 +0000' '' \
  'velmora-inspector (1.0.0) stable; urgency=medium' '' \
  '  * First.' '' \
  ' -- Velmora <support@velmora.invalid>  Sun, 01 Jan 2023 00:00:00 +0000' >"$tmp/want"
status="$(convert 1.0.1)"
if [ "$status" = 0 ] && cmp -s "$tmp/out" "$tmp/want"; then ok; else
  fail "the small changelog: status $status, or not the bytes written out"; diff "$tmp/want" "$tmp/out" || true; cat "$tmp/log"
fi

# The next version, its changes still under [Unreleased].
sed -i 's/^## \[Unreleased\]$/## [Unreleased]\n\n- Coming next./' "$tmp/in.md"
status="$(convert 1.1.0)"
if [ "$status" = 0 ] &&
   [ "$(head -3 "$tmp/out")" = "$(printf '%s\n' 'velmora-inspector (1.1.0) UNRELEASED; urgency=medium' '' '  * Coming next.')" ] &&
   grep -qx ' -- Velmora <support@velmora.invalid>  Tue, 14 Nov 2023 22:13:20 +0000' "$tmp/out" &&
   [ "$(dpkg-parsechangelog -l "$tmp/out" -S Version 2>&1)" = 1.1.0 ]; then ok; else
  fail "the unreleased changes of 1.1.0: status $status"; cat "$tmp/out" "$tmp/log" 2>/dev/null || true
fi
# A version with a section of its own leaves them out.
status="$(convert 1.0.1)"
if [ "$status" = 0 ] && ! grep -q 'Coming next' "$tmp/out"; then ok; else
  fail "version 1.0.1, which has its section, took the unreleased changes in"
fi

# Malformed changelogs, each "what|VERSION|the text (\n for a line break)".
while IFS='|' read -r what version text; do
  printf '%b\n' "$text" >"$tmp/in.md"
  status="$(convert "$version")"
  if [ "$status" != 0 ] && [ ! -e "$tmp/out" ] && grep -q 'CHANGELOG\|in.md' "$tmp/log"; then ok; else
    fail "a changelog with $what: status $status$([ -e "$tmp/out" ] && echo ', and it wrote a changelog')"
  fi
done <<'CASES'
a version newer than the project's|1.0.0|## [1.0.1] - 2024-01-01\n\n- x
versions out of order|1.1.0|## [1.0.0] - 2024-01-01\n\n- x\n\n## [1.1.0] - 2024-02-01\n\n- y
a version twice|1.0.0|## [1.0.0] - 2024-01-01\n\n- x\n\n## [1.0.0] - 2024-01-01\n\n- y
a heading without brackets|1.0.0|## 1.0.0 - 2024-01-01\n\n- x
a month 13|1.0.0|## [1.0.0] - 2024-13-01\n\n- x
a released version without a change|1.0.0|## [1.0.0] - 2024-01-01\n\n### Added
text that is no item|1.0.0|## [1.0.0] - 2024-01-01\n\nJust a sentence.
a line longer than Debian takes|1.0.0|## [1.0.0] - 2024-01-01\n\n- xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx
a continued line before any item|1.0.0|## [1.0.0] - 2024-01-01\n\n  continued\n- x
[Unreleased] after a version|1.0.0|## [1.0.0] - 2024-01-01\n\n- x\n\n## [Unreleased]
no section for the version and nothing unreleased|1.2.0|## [Unreleased]\n\n## [1.0.0] - 2024-01-01\n\n- x
CASES

# The build's changelog, from the project's CHANGELOG.md.
# shellcheck source=scripts/build-info.sh
. "$root/scripts/build-info.sh"
version="$(velmora_build_value "$build" version)"
if [ -f "$build/changelog" ] &&
   parsed="$(dpkg-parsechangelog -l "$build/changelog" --all -S Version 2>"$tmp/warnings")" &&
   [ ! -s "$tmp/warnings" ] && [ "$(head -1 <<<"$parsed")" = "$version" ]; then ok; else
  fail "the build's changelog is not read cleanly as version $version:"; cat "$tmp/warnings" 2>/dev/null || true
fi

checks_done "changelog test"
