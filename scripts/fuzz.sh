#!/bin/bash
# Builds the fuzzers with clang and runs each for a bounded time from the seed
# corpus. A crash, a sanitizer report, a hang or a broken property fails the
# run; the failing input is kept under tests/fuzz/regressions/ and from then
# on replayed by the ordinary tests.
#
# Inputs reach 1 MiB, so that depth and width faults are within reach; an
# input that takes more than the timeout (quadratic work) or more memory
# than the RSS limit counts as a failure. Two large seeds, a deep and a wide
# document, are made here rather than kept in the tree.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${FUZZ_SECONDS:-60}"
. "$root/scripts/deps.sh"
# shellcheck disable=SC2086
velmora_install $VELMORA_BUILD_PACKAGES $VELMORA_FUZZ_PACKAGES
build="$root/build-fuzz"
(cd "$root" && cmake --preset fuzz >/dev/null && cmake --build --preset fuzz -j"$(nproc)" >/dev/null)
status=0
for target in si_reader configuration; do
  work="$(mktemp -d)"
  cp "$root/tests/fuzz/corpus/$target/"* "$work/" 2>/dev/null || true
  if [ "$target" = si_reader ]; then
    python3 -c 'import sys; sys.stdout.buffer.write(b"{ a;\r\n" * 150000)' >"$work/deep.si"
    python3 -c 'import sys; sys.stdout.buffer.write(b"".join(b"( r%d=%d;\r\n" % (i, i) for i in range(60000)))' >"$work/wide.si"
  fi
  echo "fuzzing $target for ${seconds}s"
  if ! "$build/tests/fuzz/${target}_fuzzer" -max_total_time="$seconds" -timeout=10 \
       -rss_limit_mb=2048 -max_len=1048576 -print_final_stats=1 \
       -artifact_prefix="$root/tests/fuzz/regressions/$target/" "$work" 2>"$work.log"; then
    tail -40 "$work.log"
    echo "fuzzer $target failed; the input is kept in tests/fuzz/regressions/$target/"
    status=1
  else
    grep -E "stat::number_of_executed_units|Done" "$work.log" | tail -2
  fi
  rm -rf "$work" "$work.log"
done
exit $status
