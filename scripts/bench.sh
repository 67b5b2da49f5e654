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
# more; --version against an empty program built like ours.
hyperfine -N -w 20 -r 100 --export-json "$out/batch.json" \
  "$build/app/velmora-inspector --name Bench --output $out/batch.si" \
  "$build/bench/minimal_batch $out/minimal.out" \
  "$build/app/velmora-inspector --version" \
  "$build/bench/empty_program" >/dev/null
QT_QPA_PLATFORM=offscreen hyperfine -N -w 5 -r 40 --export-json "$out/window.json" \
  "$build/bench/window_start inspector" "$build/bench/window_start minimal" >/dev/null
rss_batch=$(/usr/bin/time -f %M "$build/app/velmora-inspector" --name Bench --output "$out/rss.si" 2>&1 >/dev/null | tail -1)
rss_minimal=$(/usr/bin/time -f %M "$build/bench/minimal_batch" "$out/rss.out" 2>&1 >/dev/null | tail -1)

echo "measuring peak memory on the largest file the command line writes..." >&2
# A description of 16 MiB of ';' (the limit, every byte escaped): the
# largest file a batch run writes.
limit_mib="$(velmora_build_value "$build" description_limit_mib)"
python3 -c "import sys; sys.stdout.write(';' * ($limit_mib * 1024 * 1024))" >"$out/description.txt"
"$build/app/velmora-inspector" --name Bench --description-file "$out/description.txt" --output "$out/largest.si" >/dev/null
largest=$(stat -c %s "$out/largest.si")
rss_show=$(/usr/bin/time -f %M "$build/app/velmora-inspector" --show "$out/largest.si" 2>&1 >/dev/null | tail -1)
rss_check=$(/usr/bin/time -f %M "$build/app/velmora-inspector" --check "$out/largest.si" 2>&1 >/dev/null | tail -1)

python3 - "$out" "$rss_batch" "$rss_minimal" "$largest" "$rss_show" "$rss_check" <<'PY'
import json, sys
out = sys.argv[1]
rss_batch, rss_minimal, largest, rss_show, rss_check = map(int, sys.argv[2:7])
core = {}
for b in json.load(open(out + "/core.json"))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        name, arg = b["run_name"].split("/")[:2]
        core[name if arg == "1048576" else name + "/" + arg] = b
def mbs(name): return core[name]["bytes_per_second"] / 1e6
def secs(name): return core[name]["real_time"]
def docs(name): return 1e6 / core[name]["real_time"]
def mean(path, i): return json.load(open(path))["results"][i]["mean"]
batch, floor, version, empty = (mean(out + "/batch.json", i) for i in range(4))
w0, w1 = mean(out + "/window.json", 0), mean(out + "/window.json", 1)
rows = []  # (what, ours, peer, ratio, goal: (sign, bound) or None)
rows.append(("batch inspection / durable floor", "%.2f ms" % (batch * 1e3),
             "write, fsync, rename, fsync %.2f ms" % (floor * 1e3), batch / floor, ("<=", 1.5)))
rows.append(("--version / empty program", "%.2f ms" % (version * 1e3),
             "empty C++ program %.2f ms" % (empty * 1e3), version / empty, None))
rows.append(("window start / bare Qt window", "%.1f ms" % (w0 * 1e3),
             "bare Qt window %.1f ms" % (w1 * 1e3), w0 / w1, ("<=", 1.2)))
rows.append(("SI reader, 100,000 distinct records / pugixml", "%.1f docs/s" % docs("SIReadFlat/100000"),
             "pugixml parse %.1f docs/s" % docs("PugiParseFlat/100000"),
             docs("SIReadFlat/100000") / docs("PugiParseFlat/100000"), (">=", 0.5)))
rows.append(("SI reader, 10x the records", "%.2f ms for 100,000" % (secs("SIReadFlat/100000") / 1e3),
             "%.2f ms for 10,000" % (secs("SIReadFlat/10000") / 1e3),
             secs("SIReadFlat/100000") / secs("SIReadFlat/10000"), ("<=", 11)))
rows.append(("peak memory of --show / the file", "%.0f MB" % (rss_show * 1024 / 1e6),
             "largest file %.1f MB" % (largest / 1e6), rss_show * 1024 / largest, ("<=", 3)))
rows.append(("peak memory of --check / the file", "%.0f MB" % (rss_check * 1024 / 1e6),
             "largest file %.1f MB" % (largest / 1e6), rss_check * 1024 / largest, ("<=", 3)))
rows.append(("SI writer", "%.0f MB/s" % mbs("SIWrite"), "pugixml save %.0f MB/s" % mbs("PugiSave"),
             secs("PugiSave") / secs("SIWrite"), (">=", 1)))
rows.append(("seal", "%.1f MB/s" % mbs("Seal"), "RC2 loop %.1f MB/s" % mbs("RC2Loop"),
             mbs("Seal") / mbs("RC2Loop"), (">=", 0.9)))
rows.append(("HexEncode", "%.0f MB/s" % mbs("Hex"), "hex loop %.0f MB/s" % mbs("HexLoop"),
             mbs("Hex") / mbs("HexLoop"), (">=", 0.9)))
rows.append(("batch peak RSS", "%d KiB" % rss_batch, "durable floor %d KiB" % rss_minimal,
             rss_batch / rss_minimal, None))
print("| what | measured | peer | ratio | goal |")
print("|---|---|---|---|---|")
for what, ours, peer, ratio, goal in rows:
    if goal is None:
        mark = "(reported)"
    else:
        sign, bound = goal
        met = ratio <= bound if sign == "<=" else ratio >= bound
        mark = "%s %g, %s" % (sign, bound, "met" if met else "**missed**")
    print("| %s | %s | %s | %.2f | %s |" % (what, ours, peer, ratio, mark))
PY
