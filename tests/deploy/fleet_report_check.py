"""Checks the fleet report of tests/deploy/fleet_test.sh's first run, in both
forms (fleet-report.json and .csv in FLEET): the hosts that came through,
the five that must fail with their reasons, and the shared identity.

    fleet_report_check.py FLEET GOOD_HOST...
"""
import csv, json, os, sys
fleet, good = sys.argv[1], sys.argv[2:]
report = json.load(open(os.path.join(fleet, "fleet-report.json")))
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
    assert "CPU" in devices and devices["CPU"]["stability"] == "stable", r
    for d in devices.values():
        assert d["source"] and d["stability"] in ("stable", "unstable", "absent"), d
    assert r["unstable_identity"] == any(d["stability"] == "unstable" for d in devices.values()), r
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
        assert l["cpu_stability"] == "stable" and l["hdd_stability"] in ("stable", "unstable", "absent"), l
    assert l["same_identity_as"].split() == rows[l["host"]]["same_identity_as"], l
print("ok: the report (JSON and CSV) lists every host, the three that share one identity in each other's",
      "same_identity_as; the failures with their reasons:")
for h in sorted(failing):
    print("   ", h + ":", rows[h]["reason"])
