#!/bin/bash
# Builds the benchmarks in release mode, runs everything in one go and prints
# each figure beside its peer, measured in the same run on the same data.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/deps.sh"
# shellcheck source=scripts/build-info.sh
. "$root/scripts/build-info.sh"
# shellcheck disable=SC2086
velmora_install $VELMORA_BUILD_PACKAGES $VELMORA_BENCH_PACKAGES
build="$root/build-bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

echo "running core benchmarks (1 MiB; flat documents of 10,000 and 100,000 records)..." >&2
"$build/bench/core_bench" --benchmark_filter='/1048576$|Flat/10*000$' --benchmark_min_time=1 \
  --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  --benchmark_format=json >"$out/core.json"

export HARDWARE_SEAL_KEY=BenchKey1234567   # a key for measuring only
echo "timing whole processes..." >&2
# The batch run against a program that does the durable replace and no
# more; --version against an empty program built like ours, and against
# one that also keys the seal's cipher.
hyperfine -N -w 20 -r 100 --export-json "$out/batch.json" \
  "$build/app/velmora-inspector --name Bench --output $out/batch.si" \
  "$build/bench/minimal_batch $out/minimal.out" \
  "$build/app/velmora-inspector --version" \
  "$build/bench/empty_program" \
  "$build/bench/cipher_program" >/dev/null
# The window against the same six controls in the same font, and against
# an empty window, which loads no font at all.
family="$(QT_QPA_PLATFORM=offscreen "$build/bench/window_start" family)"
QT_QPA_PLATFORM=offscreen hyperfine -N -w 5 -r 40 --export-json "$out/window.json" \
  "$build/bench/window_start inspector" "$build/bench/window_start widgets '$family'" \
  "$build/bench/window_start minimal" >/dev/null
# peak_rss COMMAND...: the median peak RSS in KiB of 9 runs (a run's peak
# moves by a few pages with where its libraries land).
peak_rss() {
  local _
  for _ in 1 2 3 4 5 6 7 8 9; do
    /usr/bin/time -o "$out/rss.time" -f %M "$@" >/dev/null 2>&1
    cat "$out/rss.time"
  done | sort -n | sed -n 5p
}
rss_batch=$(peak_rss "$build/app/velmora-inspector" --name Bench --output "$out/rss.si")
rss_minimal=$(peak_rss "$build/bench/minimal_batch" "$out/rss.out")

echo "measuring peak memory on the largest file the command line writes..." >&2
# A description of 16 MiB of ';' (the limit, every byte escaped): the
# largest file a batch run writes.
limit_mib="$(velmora_build_value "$build" description_limit_mib)"
head -c "$((limit_mib * 1024 * 1024))" /dev/zero | tr '\0' ';' >"$out/description.txt"
rss_write=$(peak_rss "$build/app/velmora-inspector" --name Bench --description-file "$out/description.txt" --output "$out/largest.si")
largest=$(stat -c %s "$out/largest.si")
rss_show=$(peak_rss "$build/app/velmora-inspector" --show "$out/largest.si")
rss_check=$(peak_rss "$build/app/velmora-inspector" --check "$out/largest.si")

python3 "$root/bench/bench_report.py" "$out" "$rss_batch" "$rss_minimal" "$largest" "$rss_show" "$rss_check" "$rss_write"
