#!/bin/bash
# The inspector in a root that holds only the program and its libraries, as
# a minimal container image does: no gconv modules (so no iconv beyond what
# glibc has built in) and no locales. A batch run must still write the name
# and description in Windows-1251, and --show must read them back. Where a
# non-UTF-8 locale can be made, a terminal in it, whose conversion is
# missing, is refused with the true reason.
#
# Usage: chroot_codec.sh BUILD_DIR   (root; exit 77 skips)
set -euo pipefail

build=${1:?usage: chroot_codec.sh BUILD_DIR}
program=$build/app/velmora-inspector
[ -x "$program" ] || { echo "no program at $program" >&2; exit 1; }
# shellcheck source=tests/support/checks.sh
. "$(dirname "$0")/../../support/checks.sh"
suite="text codec without gconv"
[ "$(id -u)" -eq 0 ] || checks_skip "$suite" "needs root (chroot)"
command -v chroot >/dev/null || checks_skip "$suite" "no chroot command"

chroot=$(command -v chroot)
tmp=$(mktemp -d)
root=$tmp/root
cleanup() {
  if mountpoint -q "$root/proc"; then umount "$root/proc" || return; fi
  rm -rf --one-file-system "$tmp"
}
trap cleanup EXIT

# The program and every library ldd names, the dynamic loader among them, at
# the paths the program asks for; nothing else.
mkdir -p "$root/bin" "$root/out"
cp "$program" "$root/bin/velmora-inspector"
while read -r library; do
  mkdir -p "$root$(dirname "$library")"
  cp -L "$library" "$root$library"
done < <(ldd "$program" | awk '$2 == "=>" && $3 ~ /^\// { print $3 } $1 ~ /^\// { print $1 }')
if find "$root" -name 'gconv*' -o -name 'locale*' | grep -q .; then
  echo "the root holds gconv or locale files" >&2
  exit 1
fi
# A container has /proc, and a sanitizer build needs it.
mkdir "$root/proc"
mount -t proc proc "$root/proc" || echo "note: no /proc in the root (mount refused)"
sanitizers=()
for variable in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
  if [ -n "${!variable:-}" ]; then sanitizers+=("$variable=${!variable}"); fi
done

# Runs the program in the root with only the key and $1 (the locale) in its
# environment and the remaining arguments; sets status and leaves standard
# output and error in $tmp/stdout and $tmp/stderr.
inspect() {
  local locale=$1
  shift
  status=0
  env -i PATH=/bin HARDWARE_SEAL_KEY=TryOnly12345678 "$locale" "${sanitizers[@]}" \
    "$chroot" "$root" /bin/velmora-inspector "$@" >"$tmp/stdout" 2>"$tmp/stderr" || status=$?
}
out() { cat "$tmp/stdout"; }
err() { cat "$tmp/stderr"; }

inspect LANG=C.UTF-8 --version
[ "$status" -ne 125 ] || checks_skip "$suite" "chroot is not allowed here: $(err)"
[ "$status" -eq 0 ] || { echo "the program does not start in the root ($status): $(err)" >&2; exit 1; }

hex() { od -An -tx1 -v | tr -d ' \n'; }

# A UTF-8 terminal whose locale is missing, as in a container with
# LANG=C.UTF-8 and no locales: the C locale, read as UTF-8.
name='Сървър 1'
description=$'Шкаф „Б“ — №3, Ёё\nред 2'
inspect LANG=C.UTF-8 --name "$name" --description "$description" --output /out/server.si
[ "$status" -eq 0 ] || fail "batch run: status $status: $(err)"

# The two lines in Windows-1251, byte for byte.
expected=$(printf '%s' \
  '28204d616368696e654e616d653d' 'd1faf0e2faf02031' '3b0d0a' \
  '28204d616368696e6544657363723d' 'd8eae0f42084c1932097' '20b9332c20a8b8' '0d0a' \
  'f0e5e42032' '3b0d0a')
actual=$(head -c $((${#expected} / 2)) "$root/out/server.si" 2>/dev/null | hex || true)
[ "$actual" = "$expected" ] || fail "the file's name and description: $actual, expected $expected"

inspect LANG=C.UTF-8 --show /out/server.si
[ "$status" -eq 0 ] || fail "--show: status $status: $(err)"
{ out | grep -qxF "Име на компютъра: $name" &&
  out | grep -qxF 'Описание: Шкаф „Б“ — №3, Ёё' && out | grep -qxF '          ред 2'; } ||
  fail "--show's name and description: $(out)"

# Text that is not UTF-8 is still refused as such, without iconv.
inspect LANG=C.UTF-8 --name $'\xd1\xfa\xf0' --output /out/not-utf8.si
[ "$status" -eq 64 ] || fail "a name that is not UTF-8: status $status: $(err)"
err | grep -qF 'не са в кодировката на терминала' || fail "a name that is not UTF-8: $(err)"

# A KOI8-R terminal, whose gconv module the root lacks.
locale_dir=$root/usr/lib/locale/ru_RU.KOI8-R
mkdir -p "$(dirname "$locale_dir")"
if ! localedef -i ru_RU -f KOI8-R "$locale_dir" >"$tmp/localedef" 2>&1 ||
   [ ! -e "$locale_dir/LC_CTYPE" ]; then
  skip "a KOI8-R terminal: localedef cannot make ru_RU.KOI8-R: $(head -3 "$tmp/localedef")"
else
  # "Сервер" in KOI8-R.
  inspect LC_ALL=ru_RU.KOI8-R --name $'\xf3\xc5\xd2\xd7\xc5\xd2' --output /out/koi8.si
  [ "$status" -eq 1 ] || fail "KOI8-R terminal: status $status, expected 1: $(err)"
  { err | grep -qF 'KOI8-R' && err | grep -qF 'gconv' && err | grep -qF 'glibc'; } ||
    fail "KOI8-R terminal: the reason is not the missing conversion: $(err)"
  if err | LC_ALL=C grep -q '[^ -~]'; then fail "KOI8-R terminal: a message not in ASCII: $(err | hex)"; fi
  [ ! -e "$root/out/koi8.si" ] || fail "KOI8-R terminal: a file was written"

  # ASCII reads the same in any codeset: such a name is written, and the
  # messages come out as ASCII with stand-ins rather than as UTF-8 bytes.
  inspect LC_ALL=ru_RU.KOI8-R --name web-07 --output /out/web-07.si
  [ "$status" -eq 0 ] || fail "KOI8-R terminal, ASCII name: status $status: $(err)"
  out | grep -q '[A-Za-z?]' || fail "KOI8-R terminal, ASCII name: no success message"
  if { out; err; } | LC_ALL=C grep -q '[^ -~]'; then
    fail "KOI8-R terminal: output not in ASCII: $({ out; err; } | hex)"
  fi
fi

[ "$failed" != 0 ] || ok "the inspector converts Windows-1251 without glibc's gconv modules"
checks_done "$suite"
