#!/bin/bash
# Builds the 32-bit Windows program (build-win/app/velmora-inspector.exe)
# from the same sources with Debian's mingw-w64, and with TEST=1 runs its
# tests under Wine: the unit tests, a batch run checked against the Linux
# build, and a smoke test of the window under Xvfb.
#
# Crypto++ comes from Debian's source package of the version the Linux build
# uses, compiled here for Windows; nothing of it is kept in the repository.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-win"
. "$root/scripts/deps.sh"

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo dpkg --add-architecture i386
  $sudo apt-get update -qq
fi
# shellcheck disable=SC2086
velmora_install $VELMORA_BUILD_PACKAGES g++-mingw-w64-i686-posix mingw-w64-i686-dev dpkg-dev \
  googletest
[ "${TEST:-0}" = 1 ] && velmora_install wine wine32:i386 locales xvfb xauth xdotool imagemagick x11-utils openbox

# ---- Crypto++ for Windows
version="$(dpkg-query -W -f='${Version}' libcrypto++-dev)"
cryptopp="$build/cryptopp"
if [ "$(cat "$cryptopp/version" 2>/dev/null)" != "$version" ]; then
  echo "building Crypto++ $version for Windows" >&2
  rm -rf "$cryptopp" && mkdir -p "$cryptopp/src" "$cryptopp/obj" "$cryptopp/lib" "$cryptopp/include"
  # Source entries next to the machine's own binary ones.
  srcfile=/etc/apt/sources.list.d/velmora-deb-src.sources
  if ! apt-get source --print-uris libcrypto++="$version" >/dev/null 2>&1; then
    sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
    tmp="$(mktemp)"
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] && [ "$f" != "$srcfile" ] && sed -n '/^Types:/s/^Types:.*/Types: deb-src/;p' "$f" >>"$tmp" && echo >>"$tmp"
    done
    if [ -f /etc/apt/sources.list ]; then
      grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' >"$tmp.list" || true
      [ -s "$tmp.list" ] && $sudo cp "$tmp.list" /etc/apt/sources.list.d/velmora-deb-src.list
    fi
    [ -s "$tmp" ] && $sudo cp "$tmp" "$srcfile"
    rm -f "$tmp" "$tmp.list"
    $sudo apt-get update -qq
  fi
  (cd "$cryptopp/src" && apt-get source -qq libcrypto++="$version" >/dev/null 2>&1)
  src="$(find "$cryptopp/src" -mindepth 1 -maxdepth 1 -type d | head -1)"
  ls "$src"/*.cpp | grep -vE '/(test|bench[0-9]|validat[0-9]+|datatest|regtest[0-9]|dlltest|fipsalgt|adhoc|pch)\.cpp$' |
    xargs -P"$(nproc)" -I{} sh -c 'i686-w64-mingw32-g++-posix -O2 -DNDEBUG -DCRYPTOPP_DISABLE_ASM \
      -I"$1" -c "$2" -o "$3/$(basename "$2" .cpp).o"' _ "$src" {} "$cryptopp/obj"
  i686-w64-mingw32-ar rcs "$cryptopp/lib/libcryptopp.a" "$cryptopp"/obj/*.o
  ln -sfn "$src" "$cryptopp/include/cryptopp"
  echo "$version" >"$cryptopp/version"
fi

# ---- the program and its tests
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DVELMORA_CRYPTOPP_WIN32="$cryptopp" \
  -DVELMORA_BUILD_TESTS="$([ "${TEST:-0}" = 1 ] && echo ON || echo OFF)" >/dev/null
cmake --build "$build" -j"$(nproc)"
echo "built $build/app/velmora-inspector.exe" >&2
[ "${TEST:-0}" = 1 ] || exit 0

export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
[ -d "$WINEPREFIX" ] || wineboot -i >/dev/null 2>&1 || true
# Wine reads Bulgarian arguments through the host's locale: a private copy.
export LOCPATH="$build/locale"
[ -d "$LOCPATH/bg_BG.UTF-8" ] || { mkdir -p "$LOCPATH" && localedef -i bg_BG -f UTF-8 "$LOCPATH/bg_BG.UTF-8" 2>/dev/null || true; }
(cd "$build" && ctest --output-on-failure)

# A batch run of the .exe, read by the Linux build and checked against it.
if [ -x "$root/build/tests/cli_tests" ]; then
  VELMORA_WINDOWS_EXE="$build/app/velmora-inspector.exe" \
    "$root/build/tests/cli_tests" --gtest_filter='WindowsBuild.*'
fi

# The window under Xvfb: it opens with its caption, Escape closes it.
bash "$root/tests/windows/window_smoke.sh" "$build/app/velmora-inspector.exe" "$build/window-windows.png"
