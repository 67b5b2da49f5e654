#!/bin/bash
# Builds the 32-bit Windows program (build-win/app/velmora-inspector.exe and
# its console companion velmora-inspector.com) from the same sources with
# Debian's mingw-w64, packs them (build-win/package/, a .zip and an MSI),
# signs them when VELMORA_SIGN_PKCS12 and VELMORA_SIGN_PASSWORD are set, and
# with TEST=1 tests the Windows code under Wine: the unit tests, a batch run
# checked against the Linux build, the companion under cmd, the MSI, and a
# smoke test of the window under Xvfb.
#
# Where this machine can start 32-bit x86 programs, the tests run the 32-bit
# program under 32-bit Wine. Where it cannot (a kernel without IA-32
# emulation), they run a second, 64-bit build of the same sources under
# 64-bit Wine, and the 32-bit program is built and checked without running.
# VELMORA_WINE=32 or 64 forces one path (32 fails where it cannot run).
# VELMORA_INSTALL_ONLY=1 installs what the build (with TEST=1, and its
# tests on the chosen path) needs, and stops; VELMORA_WINE=32 then installs
# 32-bit Wine also where it cannot run.
#
# Crypto++ comes from Debian's source package of the version the Linux build
# uses, compiled here for Windows (cmake/cryptopp-windows); nothing of it is
# kept in the repository.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/deps.sh"
# shellcheck source=scripts/build-info.sh
. "$root/scripts/build-info.sh"
test="${TEST:-0}"

# Starts a minimal 32-bit x86 program; true when the kernel runs it.
can_run_i386() {
  local dir status=0
  dir="$(mktemp -d)"
  # shellcheck disable=SC2016  # ($1 is the assembler's, not the shell's)
  printf '.globl _start\n_start:\n movl $1, %%eax\n movl $42, %%ebx\n int $0x80\n' >"$dir/t.s"
  if as --32 -o "$dir/t.o" "$dir/t.s" 2>/dev/null && ld -m elf_i386 -o "$dir/t" "$dir/t.o" 2>/dev/null; then
    "$dir/t" 2>/dev/null || status=$?
  fi
  rm -rf "$dir"
  [ "$status" -eq 42 ]
}

# (The compilers first: telling whether 32-bit programs run needs binutils.)
# shellcheck disable=SC2086
velmora_install $VELMORA_BUILD_PACKAGES $VELMORA_WINDOWS_PACKAGES

wine_bits="${VELMORA_WINE:-auto}"
if [ "$test" = 1 ]; then
  case "$wine_bits" in
    auto) if can_run_i386; then wine_bits=32; else wine_bits=64; fi ;;
    # (Installing 32-bit Wine needs no 32-bit program to run.)
    32) can_run_i386 || [ "${VELMORA_INSTALL_ONLY:-0}" = 1 ] ||
          { echo "VELMORA_WINE=32: this machine cannot start 32-bit x86 programs" >&2; exit 1; } ;;
    64) ;;
    *) echo "VELMORA_WINE must be auto, 32 or 64" >&2; exit 64 ;;
  esac
fi

if [ "$test" = 1 ]; then
  # shellcheck disable=SC2086
  velmora_install $VELMORA_WINDOWS_TEST_PACKAGES
  # (The test of the MSI's and the .zip's bills of materials.)
  velmora_install_node
  if [ "$wine_bits" = 32 ]; then
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
      echo "Adding the i386 architecture to dpkg: 32-bit Wine (wine32:i386) runs the 32-bit tests." >&2
      velmora_sudo dpkg --add-architecture i386
      velmora_apt_get update -qq
    fi
    # shellcheck disable=SC2086
    velmora_install $VELMORA_WINE32_PACKAGES
  else
    # shellcheck disable=SC2086
    velmora_install $VELMORA_WINE64_PACKAGES
  fi
fi

# ---- Crypto++ for Windows, from Debian's source package
# (Of this machine's architecture: a cross-build's libcrypto++-dev:arm64
# may be installed beside it.)
version="$(dpkg-query -W -f='${Version}' "libcrypto++-dev:$(dpkg --print-architecture)")"

# apt-get source needs deb-src entries; where the machine has none, they are
# added beside its own entries, saying so.
velmora_deb_src() {
  apt-get source --print-uris libcrypto++="$version" >/dev/null 2>&1 && return 0
  local srcfile=/etc/apt/sources.list.d/velmora-deb-src.sources tmp
  tmp="$(mktemp)"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && [ "$f" != "$srcfile" ] && sed -n '/^Types:/s/^Types:.*/Types: deb-src/;p' "$f" >>"$tmp" && echo >>"$tmp"
  done
  if [ -f /etc/apt/sources.list ]; then
    grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' >"$tmp.list" || true
  fi
  echo "Adding deb-src entries for the machine's own Debian mirrors" \
       "($srcfile$([ -s "$tmp.list" ] && echo ", ${srcfile%.sources}.list")):" \
       "the Windows build compiles Crypto++ $version from Debian's source package." >&2
  # (Readable by every user, as apt's own lists are: mktemp's files are not.)
  [ -s "$tmp.list" ] && velmora_sudo install -m 644 "$tmp.list" "${srcfile%.sources}.list"
  [ -s "$tmp" ] && velmora_sudo install -m 644 "$tmp" "$srcfile"
  rm -f "$tmp" "$tmp.list"
  velmora_apt_get update -qq
  apt-get source --print-uris libcrypto++="$version" >/dev/null ||
    { echo "apt-get source cannot find Crypto++ $version's source package" >&2; return 1; }
}
velmora_deb_src

# VELMORA_INSTALL_ONLY=1: the install stage alone, as a full run does it.
if [ "${VELMORA_INSTALL_ONLY:-0}" = 1 ]; then
  echo "windows-build.sh: the Windows build's packages are installed$([ "$test" = 1 ] && echo ", with its tests' for $wine_bits-bit Wine")" >&2
  exit 0
fi

# build_cryptopp BUILD: BUILD/cryptopp/include/cryptopp and
# BUILD/cryptopp/lib/libcryptopp.a, made by cmake/cryptopp-windows with the
# toolchain file the configured build names.
build_cryptopp() {
  local build="$1" cryptopp="$1/cryptopp" toolchain src
  [ "$(cat "$cryptopp/version" 2>/dev/null)" = "$version" ] && return 0
  toolchain="$(velmora_build_value "$build" toolchain_file)"
  echo "building Crypto++ $version with $(velmora_build_value "$build" cxx_compiler)" >&2
  # An interrupted build resumes: the source and its build folder, with the
  # finished objects, are kept.
  if [ "$(cat "$cryptopp/src-version" 2>/dev/null)" != "$version" ]; then
    rm -rf "$cryptopp" && mkdir -p "$cryptopp/src"
    (cd "$cryptopp/src" && apt-get source -qq libcrypto++="$version" >../source.log 2>&1) ||
      { cat "$cryptopp/source.log" >&2; echo "apt-get source libcrypto++=$version failed" >&2; exit 1; }
    echo "$version" >"$cryptopp/src-version"
  fi
  src="$(find "$cryptopp/src" -mindepth 1 -maxdepth 1 -type d | head -1)"
  cmake -S "$root/cmake/cryptopp-windows" -B "$cryptopp/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCRYPTOPP_SOURCE="$src" -DCMAKE_INSTALL_PREFIX="$cryptopp" >/dev/null
  cmake --build "$cryptopp/build" -j"$(nproc)" >/dev/null
  cmake --install "$cryptopp/build" >/dev/null
  rm -rf "$cryptopp/build"
  echo "$version" >"$cryptopp/version"
}

# build_windows PRESET DIR TESTS: the program (and its tests) in DIR, the
# preset's folder (CMakePresets.json), with the toolchain file it names.
# Configured first: the configuration names the toolchain file
# (velmora-build.txt) that Crypto++ is then built with, before anything that
# links it.
build_windows() {
  local preset="$1" build="$2" tests="$3"
  (cd "$root" && cmake --preset "$preset" -DVELMORA_BUILD_TESTS="$tests" >/dev/null)
  build_cryptopp "$build"
  (cd "$root" && cmake --build --preset "$preset" -j"$(nproc)")
  echo "built $build/app/velmora-inspector.exe" >&2
}

# run_windows_tests DIR LOADER BITS: unit tests, batch cross-check, window.
run_windows_tests() {
  local build="$1" loader="$2" bits="$3"
  export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
  [ -d "$WINEPREFIX" ] || "$loader" wineboot -i >/dev/null 2>&1 || true
  # Each program leaves its Wine server lingering a few seconds; a program
  # that connects just as it shuts down fails ("wine client error:
  # recvmsg"). Between the stages we wait for it to go. (A prefix made
  # where 64-bit Wine is installed has a 64-bit server, also for 32-bit
  # programs.)
  wine_server=/usr/lib/wine/wineserver64
  [ -x "$wine_server" ] || wine_server=/usr/lib/wine/wineserver$bits
  "$wine_server" -w
  # Wine reads Bulgarian arguments through the host's locale: a private copy.
  export LOCPATH="$build/locale"
  if [ ! -d "$LOCPATH/bg_BG.UTF-8" ]; then
    mkdir -p "$LOCPATH"
    localedef -i bg_BG -f UTF-8 "$LOCPATH/bg_BG.UTF-8" 2>/dev/null || true
  fi
  (cd "$build" && ctest --output-on-failure)
  "$wine_server" -w

  # A batch run of the .exe, read by the Linux build and checked against it.
  if [ -x "$root/build/tests/build_tests" ]; then
    VELMORA_WINDOWS_EXE="$build/app/velmora-inspector.exe" VELMORA_WINDOWS_BITS="$bits" VELMORA_WINE_LOADER="$loader" \
      "$root/build/tests/build_tests" --gtest_filter='WindowsBuild.*'
  else
    echo "batch cross-check not run: no Linux build in $root/build" >&2
  fi

  "$wine_server" -w
  # The console companion under cmd: its output and exit status reach it.
  WINE="$loader" bash "$root/tests/windows/console_test.sh" "$build/app"
  # The MSI (of this build's programs) in a fresh prefix of its own.
  WINE="$loader" WINESERVER="$wine_server" bash "$root/tests/windows/msi_test.sh" "$build"

  "$wine_server" -w
  # The window under Xvfb: it opens with its caption, Escape closes it, no
  # caption is cut; the companion with no argument opens it too.
  WINE="$loader" bash "$root/tests/app/win32/window_smoke.sh" "$build/app/velmora-inspector.exe" \
    "$build/window-windows.png" "$build/app/win32/win32_layout_check.exe" \
    "$build/tests/win32_window_tests.exe"
}

# package_windows DIR SIGN: the MSI of DIR's package/ files (build/
# velmora-inspector-VERSION.msi); with SIGN=1 the programs and the MSI are
# signed when VELMORA_SIGN_PKCS12 and VELMORA_SIGN_PASSWORD are set, or get
# a release's detached signatures when VELMORA_SIGN_ATTACH names their
# folder (sign.sh).
package_windows() {
  local build="$1" sign="$2" version title upgrade_code msi
  version="$(velmora_build_value "$build" version)"
  title="$(velmora_build_value "$build" application_title)"
  upgrade_code="$(velmora_build_value "$build" msi_upgrade_code)"
  msi="$build/velmora-inspector-$version.msi"
  rm -f "$build"/velmora-inspector-*.msi  # (another version's)
  if [ "$sign" = 1 ] && { [ -n "${VELMORA_SIGN_ATTACH:-}" ] ||
       { [ -n "${VELMORA_SIGN_PKCS12:-}" ] && [ -n "${VELMORA_SIGN_PASSWORD:-}" ]; }; }; then
    bash "$root/packaging/windows/sign.sh" "$build/package/velmora-inspector.exe" "$build/package/velmora-inspector.com" >&2
    bash "$root/packaging/windows/make-msi.sh" "$build/package" "$msi" "$version" "$title" "$upgrade_code"
    bash "$root/packaging/windows/sign.sh" "$msi" >&2
  else
    # A signature from an earlier signed build does not stay on these.
    for f in "$build/package/velmora-inspector.exe" "$build/package/velmora-inspector.com"; do
      osslsigncode remove-signature -in "$f" -out "$f.unsigned" >/dev/null 2>&1 && mv "$f.unsigned" "$f"
      rm -f "$f.unsigned"
    done
    bash "$root/packaging/windows/make-msi.sh" "$build/package" "$msi" "$version" "$title" "$upgrade_code"
    [ "$sign" = 1 ] && echo "not signed: velmora-inspector.exe, velmora-inspector.com and $(basename "$msi")" \
      "(VELMORA_SIGN_PKCS12 and VELMORA_SIGN_PASSWORD are not set)" >&2
  fi
  return 0
}

# The shipped program: always the 32-bit build, and always checked as an image.
build_windows windows-i686 "$root/build-win" "$([ "$test" = 1 ] && [ "$wine_bits" = 32 ] && echo ON || echo OFF)"
package_windows "$root/build-win" 1
# The .zip: the (signed) programs and README-Windows.txt (from docs/windows.md).
rm -f "$root"/build-win/velmora-inspector-*-win32.zip
# The archive records each file's owner: as root's whoever packs it.
as_root=()
[ "$(id -u)" = 0 ] || as_root=(fakeroot)
(cd "$root/build-win" && "${as_root[@]}" cpack -G ZIP >/dev/null) && echo "built $(ls "$root"/build-win/velmora-inspector-*-win32.zip)" >&2
# Their manifest, build-win/packages.json (packaging/manifest.py): cpack
# wrote the .zip's entry, the MSI's is this script's.
python3 "$root/packaging/manifest.py" add "$root/build-win/packages.json" \
  "$root/build-win/velmora-inspector-$(velmora_build_value "$root/build-win" version).msi" msi i686 "$root/build-win"
[ "$test" = 1 ] || exit 0
bash "$root/tests/windows/check_pe.sh" "$root/build-win/package/velmora-inspector.exe" "$root/build-win/package/velmora-inspector.com"
bash "$root/tests/windows/check_zip.sh" "$root/build-win"
bash "$root/tests/windows/msi_repro_test.sh" "$root/build-win"
# (77: skipped, saying why: the CycloneDX library cannot be installed.)
sbom=0
python3 "$root/tests/packaging/sbom_test.py" windows "$root/build-win" || sbom=$?
[ "$sbom" = 0 ] || [ "$sbom" = 77 ] || exit "$sbom"
bash "$root/tests/windows/sign_test.sh" "$root/build-win/package/velmora-inspector.exe" \
  "$root/build-win/package/velmora-inspector.com" "$(ls "$root"/build-win/velmora-inspector-*.msi)"

if [ "$wine_bits" = 32 ]; then
  run_windows_tests "$root/build-win" /usr/bin/wine 32
  echo "windows tests: under 32-bit Wine"
else
  build_windows windows-x86_64 "$root/build-win64" ON
  package_windows "$root/build-win64" 0
  run_windows_tests "$root/build-win64" /usr/lib/wine/wine64 64
  echo "windows tests: under 64-bit Wine; the 32-bit program was built and checked, not run"
fi
