#!/bin/bash
# The Debian changelog, the RPM %changelog and the release notes made from
# CHANGELOG.md (packaging/changelog.py): a small changelog gives exactly the
# bytes written out below, with CRLF line ends too; each date's weekday is
# the calendar's; items under [Unreleased] become an UNRELEASED entry only
# for a version without a section; each malformed changelog in the table
# is refused and nothing is written. Then the build's own changelog (made
# from the project's CHANGELOG.md) is one that dpkg-parsechangelog reads
# without a warning, for the build's version.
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

# convert VERSION [KIND]: $tmp/in.md to $tmp/out (Debian's, or KIND's),
# its status printed.
convert() {
  local status=0
  rm -f "$tmp/out"
  SOURCE_DATE_EPOCH=1700000000 python3 "$root/packaging/changelog.py" "${2:-debian}" "$tmp/in.md" "$tmp/out" \
    "$1" velmora-inspector "$contact" >"$tmp/log" 2>&1 || status=$?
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
# The same as RPM's %changelog (a day below 10 with one leading zero).
printf '%s\n' \
  '* Thu Feb 29 2024 Velmora <support@velmora.invalid> - 1.0.1-1' \
  '- --show reads a file; then a line with a semicolon' \
  '  continues here.' \
  '- Second item.' '' \
  '* Sun Jan 01 2023 Velmora <support@velmora.invalid> - 1.0.0-1' \
  '- First.' '' >"$tmp/want-rpm"
status="$(convert 1.0.1 rpm)"
if [ "$status" = 0 ] && cmp -s "$tmp/out" "$tmp/want-rpm"; then ok; else
  fail "the small changelog for RPM: status $status, or not the bytes written out"; diff "$tmp/want-rpm" "$tmp/out" || true; cat "$tmp/log"
fi
# The release notes: the version's section under a heading of its own.
printf '%s\n' '# Velmora hardware inspector [1.0.0] - 2023-01-01' '' '### Added' '' '- First.' >"$tmp/want-notes"
if python3 "$root/packaging/changelog.py" notes "$tmp/in.md" 1.0.0 >"$tmp/notes" 2>"$tmp/log" &&
   cmp -s "$tmp/notes" "$tmp/want-notes" && [ ! -s "$tmp/log" ]; then ok; else
  fail "the release notes of 1.0.0 are not the bytes written out"; diff "$tmp/want-notes" "$tmp/notes" || true
fi
if ! python3 "$root/packaging/changelog.py" notes "$tmp/in.md" 0.9.0 >"$tmp/notes" 2>"$tmp/log" &&
   grep -q "no section '## \[0.9.0\] - DATE'" "$tmp/log"; then ok; else
  fail "release notes of a version without a section"
fi
# CRLF line ends read as LF ones.
cp "$tmp/in.md" "$tmp/lf.md"
sed -i 's/$/\r/' "$tmp/in.md"
status="$(convert 1.0.1)"
if [ "$status" = 0 ] && cmp -s "$tmp/out" "$tmp/want"; then ok; else
  fail "the small changelog with CRLF line ends: status $status"; diff "$tmp/want" "$tmp/out" || true; cat "$tmp/log"
fi
if python3 "$root/packaging/changelog.py" notes "$tmp/in.md" 1.0.0 >"$tmp/notes" 2>"$tmp/log" &&
   cmp -s "$tmp/notes" "$tmp/want-notes"; then ok; else
  fail "the release notes of a changelog with CRLF line ends"; diff "$tmp/want-notes" "$tmp/notes" || true
fi
mv "$tmp/lf.md" "$tmp/small.md"

# Weekdays across months, leap years and centuries, as Python's datetime
# gives them, one version each: "DATE|Debian's|RPM's".
cases="$(cat <<'DATES'
2000-02-29|Tue, 29 Feb 2000|Tue Feb 29 2000
2100-03-01|Mon, 01 Mar 2100|Mon Mar 01 2100
1900-02-28|Wed, 28 Feb 1900|Wed Feb 28 1900
2024-12-31|Tue, 31 Dec 2024|Tue Dec 31 2024
2025-01-01|Wed, 01 Jan 2025|Wed Jan 01 2025
2023-03-01|Wed, 01 Mar 2023|Wed Mar 01 2023
2024-03-01|Fri, 01 Mar 2024|Fri Mar 01 2024
2026-08-09|Sun, 09 Aug 2026|Sun Aug 09 2026
1999-12-31|Fri, 31 Dec 1999|Fri Dec 31 1999
2400-02-29|Tue, 29 Feb 2400|Tue Feb 29 2400
DATES
)"
minor=20
: >"$tmp/in.md" && : >"$tmp/want-days" && : >"$tmp/want-rpm-days"
while IFS='|' read -r date debian rpm; do
  minor=$((minor - 1))
  printf '## [1.%s.0] - %s\n\n- x\n\n' "$minor" "$date" >>"$tmp/in.md"
  echo " -- $contact  $debian 00:00:00 +0000" >>"$tmp/want-days"
  echo "* $rpm $contact - 1.$minor.0-1" >>"$tmp/want-rpm-days"
done <<<"$cases"
status="$(convert 1.19.0)"
if [ "$status" = 0 ] && grep '^ -- ' "$tmp/out" | cmp -s - "$tmp/want-days"; then ok; else
  fail "the Debian changelog's weekdays: status $status"; grep '^ -- ' "$tmp/out" | diff "$tmp/want-days" - || true
fi
status="$(convert 1.19.0 rpm)"
if [ "$status" = 0 ] && grep '^\* ' "$tmp/out" | cmp -s - "$tmp/want-rpm-days"; then ok; else
  fail "the RPM changelog's weekdays: status $status"; grep '^\* ' "$tmp/out" | diff "$tmp/want-rpm-days" - || true
fi

# An item's line of 76 characters after "- " is Debian's 80, the longest.
printf '## [1.0.0] - 2024-01-01\n\n- %s\n  %s\n' "$(printf 'x%.0s' {1..76})" "$(printf 'y%.0s' {1..76})" >"$tmp/in.md"
status="$(convert 1.0.0)"
if [ "$status" = 0 ] && grep -qx "  \* $(printf 'x%.0s' {1..76})" "$tmp/out" &&
   grep -qx "    $(printf 'y%.0s' {1..76})" "$tmp/out"; then ok; else
  fail "lines of 80 characters in the Debian changelog: status $status"; cat "$tmp/log"
fi

# The next version, its changes still under [Unreleased].
mv "$tmp/small.md" "$tmp/in.md"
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
an item of 81 characters|1.0.0|## [1.0.0] - 2024-01-01\n\n- xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx
a continued line of 81 characters|1.0.0|## [1.0.0] - 2024-01-01\n\n- x\n  yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy
a version without a date|1.0.0|## [1.0.0]\n\n- x
a version with an empty date|1.0.0|## [1.0.0] - \n\n- x
a day the month does not have|1.0.0|## [1.0.0] - 2023-02-29\n\n- x
a 31st of a 30-day month|1.0.0|## [1.0.0] - 2024-04-31\n\n- x
a line that ends the old parser|1.0.0|## [1.0.0] - 2024-01-01\n\n- x\n\n## [end]\n\nJust a sentence.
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
