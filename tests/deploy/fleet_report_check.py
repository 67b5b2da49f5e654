"""Checks the fleet report of tests/deploy/fleet_test.sh's first run, in both
forms (fleet-report.json and .csv in FLEET): the hosts that came through,
the five that must fail with their reasons, and the shared identity; and,
against PROBE (this machine's --probe --json, which the hosts share), each
host's device stabilities and machine kind, and the run's line on
identities that may change (in RUN_OUTPUT).

    fleet_report_check.py FLEET PROBE RUN_OUTPUT GOOD_HOST...
"""
import csv, json, os, sys
fleet, probe, run_output, good = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
report = json.load(open(os.path.join(fleet, "fleet-report.json")))
here = json.load(open(probe))
stabilities = {d["device"]: d["stability"] for d in here["devices"]}
# (an inspector that does not tell the machine's kind: unknown)
machine = here.get("machine")
kind = (machine["kind"], machine["hypervisor"], machine["platform"]) if machine else ("unknown", None, None)
rows = {r["host"]: r for r in report["hosts"]}
failing = {"nokey-04": "no seal key", "gone-05": "not reached", "badkey-06": "exited with 1",
           "nopipe-07": "pipelining is off for this host", "su-08": "become_method 'su' cannot pipeline"}
expected = set(good) | set(failing)
assert set(rows) == expected, rows.keys()
for h in good:
    r = rows[h]
    assert r["status"] == "ok" and r["computer_name"] == h and r["file"] == h + ".si", r
    assert r["size"] == os.path.getsize(os.path.join(fleet, h + ".si")), r
    devices = {d["device"]: d for d in r["devices"]}
    assert "CPU" in devices and {n: d["stability"] for n, d in devices.items()} == stabilities, (r, stabilities)
    for d in devices.values():
        assert d["source"], d
    assert r["unstable_identity"] == any(d["stability"] == "unstable" for d in devices.values()), r
    assert (r["machine"]["kind"], r["machine"]["hypervisor"], r["machine"]["platform"]) == kind, (r, kind)
for h, why in failing.items():
    assert rows[h]["status"] == "failed" and why in rows[h]["reason"], rows[h]
    assert rows[h]["same_identity_as"] == [], rows[h]
# The hosts are namespaces of this machine, so they share its identity.
for h in good:
    assert rows[h]["same_identity_as"] == sorted(set(good) - {h}), rows[h]
assert sorted(report["same_identity"]) == sorted(good), report["same_identity"]
assert sorted(report["failed"]) == sorted(failing), report["failed"]
lines = list(csv.DictReader(open(os.path.join(fleet, "fleet-report.csv"), newline="")))
assert {l["host"] for l in lines} == expected, lines
for l in lines:
    assert l["status"] == rows[l["host"]]["status"] and l["reason"].split() == rows[l["host"]]["reason"].split(), l
    if l["status"] == "ok":
        assert (l["cpu_stability"], l["hdd_stability"]) == (stabilities["CPU"], stabilities.get("HDD", "")), l
        assert (l["machine_kind"], l["hypervisor"], l["platform"]) == tuple(v or "" for v in kind), l
    assert l["same_identity_as"].split() == rows[l["host"]]["same_identity_as"], l
# (named in the run's order, which is the inventory's, as GOOD_HOST are)
changing = [(s, ", ".join(good) if s in stabilities.values() else "")
            for s in ("unstable", "host-dependent", "emulated")]
line = "%d of %d inspected hosts have an identity that may change: %s." % (
    len(good) if any(names for _, names in changing) else 0, len(good),
    ", ".join("%d %s (%s)" % (len(good), s, names) if names else "0 " + s for s, names in changing))
assert line in " ".join(open(run_output, errors="replace").read().split()), "no line: " + line
print("ok: the report (JSON and CSV) lists every host, the %d that share one identity in each other's" % len(good),
      "same_identity_as, each with this machine's kind (%s) and stabilities; the failures with their reasons:"
      % kind[0])
for h in sorted(failing):
    print("   ", h + ":", rows[h]["reason"])
