#!/bin/bash
# The static program in a Windows-1251 locale, under strace: it opens no
# shared object, since glibc's gconv modules (for iconv, or gettext's
# conversion of the system's reasons) would bring the system's libc.so.6 in
# beside its own C library. Its messages come out in Windows-1251, and a
# system reason in the C locale's words. Exit 77 = skipped.
# Usage: static_loads_nothing.sh PROGRAM [EMULATOR]
set -euo pipefail
program="$1" emulator="${2:-}"
skip() { echo "static loading test skipped: $*"; exit 77; }
[ -z "$emulator" ] || skip "under $emulator strace would trace the emulator"
command -v strace >/dev/null || skip "strace is missing"
strace -f -o /dev/null true 2>/dev/null || skip "strace cannot trace here (ptrace refused)"
command -v iconv >/dev/null || skip "iconv is missing (to write the expected bytes)"
# shellcheck source=tests/support/checks.sh
. "$(dirname "$0")/../support/checks.sh"

work="$(mktemp -d "${TMPDIR:-/tmp}/velmora-static-load.XXXXXX")"
trap 'rm -rf --one-file-system "$work"' EXIT
locale=(LANG=ru_RU.CP1251)
if [ "$(LC_ALL=ru_RU.CP1251 locale charmap 2>/dev/null)" != CP1251 ]; then
  # The system has none: one made for this test alone.
  mkdir -p "$work/locale"
  localedef -i ru_RU -f CP1251 "$work/locale/ru_RU.CP1251" >"$work/localedef.log" 2>&1 ||
    skip "no ru_RU.CP1251 locale, and localedef cannot make one: $(head -2 "$work/localedef.log")"
  locale+=(LOCPATH="$work/locale")
fi
cp1251() { printf '%s' "$1" | iconv -f UTF-8 -t CP1251; }
# holds FILE TEXT: whether FILE holds TEXT; else a failure that shows it.
holds() {
  if grep -qF "$2" "$1"; then ok; else fail "$(basename "$1") lacks the expected text: $(od -c "$1" | head -4)"; fi
}

# traced NAME ARGS...: the program in the locale, every file it opens in
# $work/NAME.trace, its output in $work/NAME.out and .err.
traced() {
  local name="$1"
  shift
  env -i "${locale[@]}" HARDWARE_SEAL_KEY=TryOnly12345678 \
    strace -f -qq -e trace=open,openat,openat2 -o "$work/$name.trace" \
    "$program" "$@" >"$work/$name.out" 2>"$work/$name.err" || true
  if grep -E '\.so[."]' "$work/$name.trace"; then fail "$name opened a shared object"; else ok; fi
}
traced batch --name "$(cp1251 'Сървър')" --description "$(cp1251 'Шкаф 3')" --output "$work/pc.si"
if [ -s "$work/pc.si" ]; then ok; else fail "the batch run wrote no file: $(cat "$work/batch.err")"; fi
holds "$work/batch.out" "$(cp1251 'Файлът с хадуерната информация е създаден успешно.')"
traced show --show "$work/pc.si"
holds "$work/show.out" "$(cp1251 'Име на компютъра: Сървър')"
traced probe --probe
holds "$work/probe.out" "$(cp1251 'Машина: ')"
# A reason of the system's, which gettext would have converted.
traced failed --name PC --output "$work/no/such/folder/pc.si"
holds "$work/failed.err" "No such file or directory"
checks_done "the static program in a CP1251 locale loads nothing"
