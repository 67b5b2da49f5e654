#!/bin/bash
# Builds the Linux packages beyond build/'s Debian ones, into build-linux/:
#   velmora-inspector-VERSION-linux-ARCH.tar.gz  one static command-line
#       program for any Linux of that processor, with its manual page, bash
#       completion, README and the licences of what is linked into it;
#   velmora-inspector-VERSION-1.ARCH.rpm         the same program as an RPM,
#       which requires nothing;
#   velmora-inspector_VERSION_arm64.deb          the command line for ARM64
#       Debian and Ubuntu, cross-built against Debian's arm64 libraries;
#   packages.json   the manifest of what this run made (packaging/manifest.py).
# ARCH=x86_64 or ARCH=aarch64 builds one processor's; both by default.
# The ARM64 builds need dpkg's arm64 architecture, which is added (saying
# so) where it is missing, and run under qemu-aarch64-static.
#
# With TEST=1 it tests them: rpmlint and lintian, each static program in an
# empty root (only the program, with /proc, /dev and /sys) and under strace
# in a Windows-1251 locale (it must open no shared object), each RPM
# installed into an empty root, and the ARM64 build's unit tests, a batch
# run, --show and --check under QEMU, its file compared with the x86-64
# program's. Steps that need root are skipped, saying so, without it.
# VELMORA_INSTALL_ONLY=1 installs what that needs, and stops.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/deps.sh"
# shellcheck source=scripts/build-info.sh
. "$root/scripts/build-info.sh"
test="${TEST:-0}"
arches="${ARCH:-x86_64 aarch64}"
for arch in $arches; do
  case "$arch" in
    x86_64 | aarch64) ;;
    *) echo "ARCH must be x86_64 or aarch64, not $arch" >&2; exit 64 ;;
  esac
done
[ "$(uname -m)" = x86_64 ] || { echo "linux-build.sh builds on an x86-64 Debian machine" >&2; exit 1; }
wants() { case " $arches " in *" $1 "*) return 0 ;; esac; return 1; }

# shellcheck disable=SC2086
velmora_install $VELMORA_BUILD_PACKAGES $VELMORA_LINUX_PACKAGES
if wants aarch64; then
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    echo "Adding the arm64 architecture to dpkg: the ARM64 build links Debian's arm64 libraries." >&2
    velmora_sudo dpkg --add-architecture arm64
    velmora_apt_get update -qq
  fi
  # shellcheck disable=SC2086
  velmora_install $VELMORA_ARM64_PACKAGES
  if [ "$test" = 1 ]; then
    # shellcheck disable=SC2086
    velmora_install $VELMORA_ARM64_TEST_PACKAGES
  fi
fi
if [ "${VELMORA_INSTALL_ONLY:-0}" = 1 ]; then
  echo "linux-build.sh: the packages for $arches are installed" >&2
  exit 0
fi

out="$root/build-linux"
mkdir -p "$out"
rm -f "$out/packages.json"
manifest() { python3 "$root/packaging/manifest.py" "$@"; }
# One time for every package's files, the tarball's and the RPMs' (CPack
# and cmake/SourceDateEpoch.cmake take this one where it is set): the last
# commit's.
SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 0)}"
export SOURCE_DATE_EPOCH
# Debian's rpm keeps a database in the home folder for every build and
# query: CPack's rpmbuild, rpmlint and the tests get one here, not root's.
real_home="${HOME:-}"
had_rpmdb=0
[ -n "$real_home" ] && [ -e "$real_home/.rpmdb" ] && had_rpmdb=1
export HOME="$out/rpm-home"
mkdir -p "$HOME"
jobs="$(nproc)"
toolchain() { [ "$1" = aarch64 ] && echo "-DCMAKE_TOOLCHAIN_FILE=$root/cmake/aarch64-linux-gnu.cmake"; true; }

# build_and_pack DIR GENERATOR CMAKE_OPTION...: the command line alone
# configured and built in DIR, then packed by cpack's GENERATOR, which lists
# what it made in DIR/packages.json; a step that fails shows its log.
build_and_pack() {
  local dir="$1" generator="$2"
  shift 2
  cmake -S "$root" -B "$dir" "$@" -DVELMORA_BUILD_GUI=OFF -DVELMORA_BUILD_BENCHMARKS=OFF \
    -DVELMORA_WERROR=ON >"$dir.configure.log" 2>&1 || { cat "$dir.configure.log" >&2; return 1; }
  cmake --build "$dir" -j"$jobs" >&2
  (cd "$dir" && rm -f ./*.rpm ./*.deb && cpack -G "$generator" >"$dir.cpack.log" 2>&1) ||
    { cat "$dir.cpack.log" >&2; return 1; }
}

# build_static ARCH: the static program, its RPM and its tarball, and
# their entries in the manifest.
build_static() {
  local arch="$1" dir version name stage
  dir="$out/static-$arch"
  # shellcheck disable=SC2046  # (no toolchain option, or one word)
  build_and_pack "$dir" RPM $(toolchain "$arch") -DCMAKE_BUILD_TYPE=Release -DVELMORA_STATIC=ON \
    -DVELMORA_BUILD_TESTS=OFF
  manifest collect "$dir/packages.json" "$out/packages.json"
  version="$(velmora_build_value "$dir" version)"
  name="velmora-inspector-$version-linux-$arch"
  stage="$dir/tarball"
  rm -rf "$stage"
  DESTDIR="$stage" cmake --install "$dir" --component cli --prefix / --strip >/dev/null
  mkdir -p "$stage/$name"
  mv "$stage/bin" "$stage/share" "$stage/$name/"
  cp "$root/packaging/linux/README.txt" "$stage/$name/README.txt"
  # The same bytes from the same sources: names sorted, one owner, the
  # sources' time.
  tar -C "$stage" --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
    --mode=go-w,u+w -cf - "$name" | gzip -9n >"$out/$name.tar.gz"
  manifest add "$out/packages.json" "$out/$name.tar.gz" tarball "$arch" "$dir"
  echo "built $out/$name.tar.gz and $(manifest files "$dir/packages.json")" >&2
}

# build_arm64_deb: the command line cross-built for ARM64 Debian, with its
# unit tests where TEST=1.
build_arm64_deb() {
  local dir="$out/arm64" tests=OFF
  [ "$test" = 1 ] && tests=ON
  build_and_pack "$dir" DEB "$(toolchain aarch64)" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_BUILD_TESTS="$tests"
  manifest collect "$dir/packages.json" "$out/packages.json"
  echo "built $(manifest files "$dir/packages.json")" >&2
}

for arch in $arches; do build_static "$arch"; done
if wants aarch64; then build_arm64_deb; fi
[ "$test" = 1 ] || exit 0

# ---- tests
# shellcheck source=tests/support/checks.sh
. "$root/tests/support/checks.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }
# run_check NAME COMMAND...: status 77 is a skip that says why.
run_check() {
  local name="$1" status=0
  shift
  "$@" || status=$?
  case "$status" in
    0) ok "$name" ;;
    77) skip "$name" ;;
    *) fail "$name" ;;
  esac
}

for rpm in "$out"/velmora-inspector-*.rpm; do
  arch="${rpm%.rpm}"; arch="${arch##*.}"
  wants "$arch" || continue
  rpmlint -c "$root/packaging/rpmlint.toml" "$rpm" >"$out/rpmlint-$arch.log" 2>&1 ||
    { cat "$out/rpmlint-$arch.log" >&2; fail "rpmlint $(basename "$rpm")"; }
  ok "rpmlint: no error in $(basename "$rpm")"
  requires="$(rpm -qpR "$rpm" | grep -v '^rpmlib(' || true)"
  [ -z "$requires" ] || fail "$(basename "$rpm") requires $requires"
  ok "$(basename "$rpm") requires nothing beyond rpm itself"
done
if wants aarch64; then
  run_check "lintian: the arm64 package" bash "$root/tests/packaging/lintian_check.sh" "$out"/velmora-inspector_*_arm64.deb
fi
for arch in $arches; do
  emulator=""
  [ "$arch" = aarch64 ] && emulator="$(command -v qemu-aarch64-static)"
  run_check "the static $arch program in an empty root" \
    bash "$root/tests/packaging/static_root.sh" "$out/static-$arch/app/velmora-inspector" "$emulator"
  run_check "the static $arch program loads no code in a Windows-1251 locale" \
    bash "$root/tests/packaging/static_loads_nothing.sh" "$out/static-$arch/app/velmora-inspector" "$emulator"
  run_check "the $arch RPM in an empty root" \
    bash "$root/tests/packaging/rpm_root.sh" "$out"/velmora-inspector-*."$arch".rpm "$emulator"
done
if wants aarch64; then
  run_check "the arm64 build under QEMU" bash "$root/tests/packaging/arm64_qemu.sh" "$out/arm64" \
    "$(wants x86_64 && echo "$out/static-x86_64/app/velmora-inspector")"
fi
if [ "$had_rpmdb" = 0 ] && [ -n "$real_home" ] && [ -e "$real_home/.rpmdb" ]; then
  fail "the build or its tests made an rpm database in $real_home/.rpmdb"
fi
ok "no rpm database left in the home folder"
echo "linux tests for $arches:"
checks_done "linux tests"
