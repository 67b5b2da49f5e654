#!/bin/bash
# Installs what is missing, builds everything and runs every test: the
# ordinary build, the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, the fuzzers for a bounded time, the Linux
# builds (static, RPM, ARM64) with their tests, and the Windows build with
# its tests under Wine. With VELMORA_INSTALL_ONLY=1 it installs what is
# missing and stops.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/deps.sh"
# shellcheck disable=SC2086
velmora_install $VELMORA_BUILD_PACKAGES $VELMORA_TEST_PACKAGES
# (The bills of materials' test: Node.js runs the CycloneDX library.)
velmora_install_node
# VELMORA_INSTALL_ONLY=1: the install stage alone, as a full run does it.
if [ "${VELMORA_INSTALL_ONLY:-0}" = 1 ]; then
  echo "test.sh: the build and test packages are installed" >&2
  exit 0
fi
jobs="$(nproc)"
export QT_QPA_PLATFORM=offscreen

log="$(mktemp)"
trap 'rm -f "$log"' EXIT

echo "== formatting" >&2
bash "$root/scripts/format.sh" --check | tee -a "$log"
# (format.sh tells by its status alone: one check.)
echo "checks: format-check 1 0 0" >>"$log"

echo "== shell scripts" >&2
# Every tracked shell script, with no warning: the *.sh files, and those
# without the ending whose first line starts a shell (.ci/run). (Links are
# left out: the collection's link to its own folder is one.)
regular_files() { while IFS= read -r -d '' f; do [ -L "$f" ] || printf '%s\0' "$f"; done; }
(cd "$root" && { git ls-files -z '*.sh'
                 git ls-files -z ':!*.sh' | regular_files |
                   xargs -0 awk 'FNR == 1 { if (/^#! *[^ ]*(\/|env +)(ba|da)?sh( |$)/) printf "%s%c", FILENAME, 0; nextfile }'
               } | xargs -0 shellcheck -x)

echo "== build and test" >&2
# The configurations are CMakePresets.json's, as a contributor builds them.
(cd "$root" && cmake --preset debug && cmake --build --preset debug -j"$jobs")
(cd "$root" && ctest --preset debug -j"$jobs") | tee -a "$log"
# How long the fresh machine's steps took (the test keeps them in its output).
sed -n 's/^\(step [a-z0-9-]*: .*\)/fresh Debian 12: \1/p' "$root/build/Testing/Temporary/LastTest.log" >&2 || true

echo "== the same tests with AddressSanitizer and UndefinedBehaviorSanitizer" >&2
(cd "$root" && cmake --preset asan && cmake --build --preset asan -j"$jobs")
# (the preset leaves out the package and fleet tests, which test no code)
(cd "$root" && ctest --preset asan -j"$jobs") | tee -a "$log"

echo "== the fleet playbook: syntax check and ansible-lint" >&2
lint=0
bash "$root/tests/deploy/lint.sh" | tee -a "$log" || lint=$?
[ "$lint" = 0 ] || [ "$lint" = 77 ] || exit "$lint"

echo "== the fleet playbook, over SSH to hosts in network namespaces" >&2
# (77: skipped, saying why: no root or no network namespaces.)
fleet=0
bash "$root/tests/deploy/fleet_test.sh" "$root/build" | tee -a "$log" || fleet=$?
[ "$fleet" = 0 ] || [ "$fleet" = 77 ] || exit "$fleet"

echo "== fuzzing" >&2
FUZZ_SECONDS="${FUZZ_SECONDS:-60}" bash "$root/scripts/fuzz.sh"

echo "== the Linux builds: the static program, the RPM and ARM64, tested" >&2
TEST=1 bash "$root/scripts/linux-build.sh" | tee -a "$log"

echo "== the Windows build, tested under Wine" >&2
TEST=1 bash "$root/scripts/windows-build.sh" | tee -a "$log"

# Every step above stops the run on a failure. The total sums the suites'
# "checks:" lines, CTest's summaries (the ordinary, sanitised and Windows
# runs) and the batch cross-check's GoogleTest tests; a suite named here
# that printed no count fails the run, saying which.
expect=(format-check ctest=3 ansible-lint fleet-test linux-tests gtest program-image-check zip-check
        msi-reproducibility sbom-test signing-test console-test msi-test window-smoke-test)
case " ${ARCH:-x86_64 aarch64} " in *" aarch64 "*) expect+=(arm64-unit-tests) ;; esac
passed="$(python3 "$root/scripts/sum_checks.py" "$log" "${expect[@]/#/--expect=}")"
# Which Windows tests ran, and how: the Windows stage says it last.
how="$(sed -n 's/^windows tests: //p' "$log" | tail -1)"
[ -n "$how" ] || { echo "the Windows stage did not report how its tests ran" >&2; exit 1; }
echo "tests: ${passed} passed, 0 failed; Windows tests ${how}"
