"""The benchmark report of bench/bench.sh: each figure beside its peer, as a
Markdown table, from what the run left in OUT (peak RSS in KiB, LARGEST in bytes).

    bench_report.py OUT RSS_BATCH RSS_MINIMAL LARGEST RSS_SHOW RSS_CHECK RSS_WRITE
"""
import json, sys
out = sys.argv[1]
rss_batch, rss_minimal, largest, rss_show, rss_check, rss_write = map(int, sys.argv[2:8])
core = {}
for b in json.load(open(out + "/core.json"))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        name, arg = b["run_name"].split("/")[:2]
        core[name if arg == "1048576" else name + "/" + arg] = b
def mbs(name): return core[name]["bytes_per_second"] / 1e6
def secs(name): return core[name]["real_time"]
def docs(name): return 1e6 / core[name]["real_time"]
def mean(path, i): return json.load(open(path))["results"][i]["mean"]
batch, floor, version, empty, cipher = (mean(out + "/batch.json", i) for i in range(5))
w0, w1, w2 = (mean(out + "/window.json", i) for i in range(3))
rows = []  # (what, ours, peer, ratio, goal: (sign, bound) or None)
rows.append(("batch inspection / durable floor", "%.2f ms" % (batch * 1e3),
             "write, fsync, rename, fsync %.2f ms" % (floor * 1e3), batch / floor, ("<=", 1.5)))
rows.append(("--version / empty program", "%.2f ms" % (version * 1e3),
             "empty C++ program %.2f ms" % (empty * 1e3), version / empty, None))
rows.append(("empty program keying RC2 / empty program", "%.2f ms" % (cipher * 1e3),
             "empty C++ program %.2f ms" % (empty * 1e3), cipher / empty, None))
rows.append(("--version / empty program keying RC2", "%.2f ms" % (version * 1e3),
             "Crypto++'s set-up and one block %.2f ms" % (cipher * 1e3), version / cipher, None))
rows.append(("window start / the same widgets", "%.1f ms" % (w0 * 1e3),
             "plain window, same controls and font %.1f ms" % (w1 * 1e3), w0 / w1, ("<=", 1.05)))
rows.append(("window start / bare Qt window", "%.1f ms" % (w0 * 1e3),
             "bare Qt window, no text %.1f ms" % (w2 * 1e3), w0 / w2, ("<=", 1.2)))
rows.append(("SI reader, 100,000 distinct records / pugixml", "%.1f docs/s" % docs("SIReadFlat/100000"),
             "pugixml parse %.1f docs/s" % docs("PugiParseFlat/100000"),
             docs("SIReadFlat/100000") / docs("PugiParseFlat/100000"), (">=", 0.5)))
rows.append(("SI reader, 10x the records", "%.2f ms for 100,000" % (secs("SIReadFlat/100000") / 1e3),
             "%.2f ms for 10,000" % (secs("SIReadFlat/10000") / 1e3),
             secs("SIReadFlat/100000") / secs("SIReadFlat/10000"), ("<=", 11)))
for what, rss in (("writing", rss_write), ("--show", rss_show), ("--check", rss_check)):
    rows.append(("peak memory of %s / the largest file" % what, "%.0f MB" % (rss * 1024 / 1e6),
                 "largest file %.1f MB" % (largest / 1e6), rss * 1024 / largest, ("<=", 2)))
rows.append(("SI writer", "%.0f MB/s" % mbs("SIWrite"), "pugixml save %.0f MB/s" % mbs("PugiSave"),
             secs("PugiSave") / secs("SIWrite"), (">=", 1)))
rows.append(("seal", "%.1f MB/s" % mbs("Seal"), "RC2 loop %.1f MB/s" % mbs("RC2Loop"),
             mbs("Seal") / mbs("RC2Loop"), (">=", 0.9)))
rows.append(("HexEncode", "%.0f MB/s" % mbs("Hex"), "hex loop %.0f MB/s" % mbs("HexLoop"),
             mbs("Hex") / mbs("HexLoop"), (">=", 0.9)))
rows.append(("batch peak RSS", "%d KiB" % rss_batch, "durable floor %d KiB" % rss_minimal,
             rss_batch / rss_minimal, ("<=", 1.2)))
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
