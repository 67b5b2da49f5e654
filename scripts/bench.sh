#!/bin/bash
# Builds the benchmarks in release mode, runs everything in one go and prints
# each figure beside its peer, measured in the same run on the same data.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/deps.sh"
# shellcheck disable=SC2086
velmora_install $VELMORA_BUILD_PACKAGES libbenchmark-dev libpugixml-dev hyperfine time python3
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
hyperfine -N -w 20 -r 100 --export-json "$out/batch.json" \
  "$build/app/velmora-inspector --name Bench --output $out/batch.si" \
  "$build/bench/minimal_batch $out/minimal.out" >/dev/null
QT_QPA_PLATFORM=offscreen hyperfine -N -w 3 -r 20 --export-json "$out/window.json" \
  "$build/bench/window_start inspector" "$build/bench/window_start minimal" >/dev/null
rss_batch=$(/usr/bin/time -f %M "$build/app/velmora-inspector" --name Bench --output "$out/rss.si" 2>&1 >/dev/null | tail -1)
rss_minimal=$(/usr/bin/time -f %M "$build/bench/minimal_batch" "$out/rss.out" 2>&1 >/dev/null | tail -1)

python3 - "$out" "$rss_batch" "$rss_minimal" <<'PY'
import json, sys
out, rss_batch, rss_minimal = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
core = {}
for b in json.load(open(out + "/core.json"))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        name, arg = b["run_name"].split("/")[:2]
        core[name if arg == "1048576" else name + "/" + arg] = b
def mbs(name): return core[name]["bytes_per_second"] / 1e6
def secs(name): return core[name]["real_time"]
rows = []
# Writer and reader: the same tree for both, so the ratio is of documents per second.
rows.append(("SI writer", "%.0f MB/s" % mbs("SIWrite"), "pugixml save %.0f MB/s" % mbs("PugiSave"),
             secs("PugiSave") / secs("SIWrite"), ">= 1"))
rows.append(("SI reader", "%.1f MB/s" % mbs("SIRead"), "pugixml parse %.0f MB/s" % mbs("PugiParse"),
             secs("PugiParse") / secs("SIRead"), ">= 0.5"))
rows.append(("SI reader, 128 groups", "%.1f MB/s" % mbs("SIReadGrouped"), "pugixml parse %.0f MB/s" % mbs("PugiParse"),
             secs("PugiParse") / secs("SIReadGrouped"), "(shows the reader's own cost)"))
# Flat documents of distinct records: documents per second, and how the time
# grows with ten times the records.
def docs(name): return 1e6 / core[name]["real_time"]
rows.append(("SI reader, 100,000 records", "%.1f docs/s" % docs("SIReadFlat/100000"),
             "pugixml parse %.1f docs/s" % docs("PugiParseFlat/100000"),
             docs("SIReadFlat/100000") / docs("PugiParseFlat/100000"), ">= 0.5"))
rows.append(("SI reader, 10x the records", "%.2f ms for 100,000" % (secs("SIReadFlat/100000") / 1e3),
             "%.2f ms for 10,000" % (secs("SIReadFlat/10000") / 1e3),
             secs("SIReadFlat/100000") / secs("SIReadFlat/10000"), "<= 12"))
rows.append(("seal", "%.1f MB/s" % mbs("Seal"), "RC2 loop %.1f MB/s" % mbs("RC2Loop"),
             mbs("Seal") / mbs("RC2Loop"), ">= 0.9"))
rows.append(("HexEncode", "%.0f MB/s" % mbs("Hex"), "hex loop %.0f MB/s" % mbs("HexLoop"),
             mbs("Hex") / mbs("HexLoop"), ">= 0.9"))
def mean(path, i): return json.load(open(path))["results"][i]["mean"]
b0, b1 = mean(out + "/batch.json", 0), mean(out + "/batch.json", 1)
w0, w1 = mean(out + "/window.json", 0), mean(out + "/window.json", 1)
rows.append(("batch inspection", "%.2f ms" % (b0 * 1e3), "minimal program %.2f ms" % (b1 * 1e3), b0 / b1, "<= 2"))
rows.append(("window start", "%.1f ms" % (w0 * 1e3), "minimal Qt window %.1f ms" % (w1 * 1e3), w0 / w1, "<= 1.2"))
rows.append(("batch peak RSS", "%d KiB" % rss_batch, "minimal program %d KiB" % rss_minimal,
             rss_batch / rss_minimal, "(reported)"))
print("| what | measured | peer | ratio | goal |")
print("|---|---|---|---|---|")
for what, ours, peer, ratio, goal in rows:
    print("| %s | %s | %s | %.2f | %s |" % (what, ours, peer, ratio, goal))
PY
