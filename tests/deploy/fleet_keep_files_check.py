"""Checks the fleet report of tests/deploy/fleet_test.sh's run with
ANSIBLE_KEEP_REMOTE_FILES=1: every host named failed, the seal key not sent.

    fleet_keep_files_check.py FLEET HOST...
"""
import json, os, sys
fleet, refused = sys.argv[1], sys.argv[2:]
rows = {r["host"]: r for r in json.load(open(os.path.join(fleet, "fleet-report.json")))["hosts"]}
for h in refused:
    r = rows[h]
    assert r["status"] == "failed" and "the seal key is not sent" in r["reason"] \
        and "ANSIBLE_KEEP_REMOTE_FILES is on" in r["reason"], r
print("ok: with ANSIBLE_KEEP_REMOTE_FILES=1 every host refuses:", rows[refused[0]]["reason"])
