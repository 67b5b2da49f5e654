#!/bin/bash
# The ARM64 build under qemu-aarch64-static: its unit tests, then a batch
# run, --show and --check of the file it wrote. With an x86-64 program, the
# same inputs give the same bytes on both, apart from the sealed hardware
# block, which holds each processor's own values.
# Usage: arm64_qemu.sh ARM64_BUILD_DIR [X86_64_PROGRAM]
set -euo pipefail
build="$1" native="${2:-}"
qemu="$(command -v qemu-aarch64-static)" || { echo "qemu-aarch64-static is missing (qemu-user-static)" >&2; exit 1; }
program="$build/app/velmora-inspector"
work="$(mktemp -d "${TMPDIR:-/tmp}/velmora-arm64.XXXXXX")"
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/support/checks.sh
. "$(dirname "$0")/../support/checks.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }

for suite in "$build"/tests/*_tests; do
  [ -x "$suite" ] || continue
  "$qemu" "$suite" --gtest_brief=1 >"$work/unit.log" 2>&1 || { tail -60 "$work/unit.log" >&2; fail "$(basename "$suite") under QEMU"; }
  n="$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\{0,1\}\..*/\1/p' "$work/unit.log")"
  ok_count "${n:-0}" "$(basename "$suite"): ${n:-0} tests passed under QEMU"
done
[ "$passed" -gt 0 ] || fail "no unit test ran in $build/tests"

export LC_ALL=C.UTF-8 HARDWARE_SEAL_KEY=TryOnly12345678
args=(--name arm-01 --description 'Сървър на ARM' --output)
"$qemu" "$program" "${args[@]}" "$work/arm.si" >"$work/batch.log" 2>&1 || { cat "$work/batch.log" >&2; fail "a batch run"; }
"$qemu" "$program" --show "$work/arm.si" >"$work/show.log" 2>&1 || { cat "$work/show.log" >&2; fail "--show"; }
grep -q 'arm-01' "$work/show.log" || fail "--show does not name the computer"
"$qemu" "$program" --check "$work/arm.si" >"$work/check.log" 2>&1 || { cat "$work/check.log" >&2; fail "--check of its own file"; }
"$qemu" "$program" --probe >"$work/probe.log" 2>&1 || fail "--probe"
grep -q 'MIDR_EL1' "$work/probe.log" || { cat "$work/probe.log" >&2; fail "--probe does not name MIDR_EL1"; }
ok "arm64 program: a batch run, --show and --check of its file, --probe naming MIDR_EL1"

if [ -n "$native" ]; then
  "$native" "${args[@]}" "$work/x86.si" >/dev/null 2>&1 || fail "the x86-64 program's batch run"
  unsealed() { LC_ALL=C sed 's/^( Hardware=[0-9A-F]*;/( Hardware=(sealed);/' "$1"; }
  cmp <(unsealed "$work/arm.si") <(unsealed "$work/x86.si") || fail "the two files differ outside the sealed block"
  ok "arm64 file: the same bytes as the x86-64 program's, apart from the sealed block"
fi
checks_done "arm64 unit tests"
