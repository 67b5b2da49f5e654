# The fleet report's rows.
#
# velmora_report_rows: one row per host of the run.
#
# velmora_same_identity: gives every row of the fleet report
# "same_identity_as", the sorted names of the other hosts of the run whose
# device records (what --probe --json reported, the records the file seals)
# are all equal to this host's. Hosts cloned from one image or template
# that kept its file-system identity end up with the same sealed identity,
# and a licence issued for one would hold on every clone.
#
# A host without a file, or whose probe reported no device, shares nothing.
# Hosts are grouped by their records, so finding the groups is linear; each
# group is sorted once.


def identity(row):
    """The host's device records as one comparable value, or None."""
    if row.get('status') != 'ok' or not row.get('devices'):
        return None
    return tuple(sorted(
        (str(d.get('device', '')), tuple(sorted((str(k), str(v)) for k, v in (d.get('records') or {}).items())))
        for d in row['devices']))


def velmora_same_identity(rows):
    groups = {}
    for row in rows:
        key = identity(row)
        if key is not None:
            groups.setdefault(key, []).append(row['host'])
    for hosts in groups.values():
        hosts.sort()
    marked = []
    for row in rows:
        key = identity(row)
        others = [] if key is None else [h for h in groups[key] if h != row['host']]
        marked.append(dict(row, same_identity_as=others))
    return marked


NOT_REACHED = 'not reached: the host was unreachable, or the run stopped before it'


def velmora_report_rows(hosts, hostvars):
    """One row per host of the run: what it recorded, or why it has none."""
    rows = []
    for host in hosts:
        known = hostvars[host] if host in hostvars else {}
        result = known['velmora_result'] if 'velmora_result' in known else None
        rows.append(dict(result) if result else {'host': host, 'status': 'failed', 'reason': NOT_REACHED})
    return rows


class FilterModule:
    def filters(self):
        return {'velmora_same_identity': velmora_same_identity,
                'velmora_report_rows': velmora_report_rows}
