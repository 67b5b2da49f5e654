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


def host_row(host, ran):
    """An inspected host's row, from what velmora_host (or the Windows
    play) returned: --show --json, --probe --json and the file's size."""
    shown, devices = ran['shown'], []
    for d in ran['probed'].get('devices') or []:
        devices.append({'device': d.get('device'), 'source': d.get('source'), 'detail': d.get('detail', ''),
                        'stability': d.get('stability'), 'records': d.get('records') or {}})
    unstable = [d['device'] for d in devices if d['stability'] == 'unstable']
    return {'host': host, 'status': 'ok', 'computer_name': shown.get('name'),
            'description': shown.get('description'), 'file': host + '.si', 'size': int(ran['size']),
            'hardware_bytes': shown.get('hardware_bytes'), 'devices': devices,
            'unstable_identity': bool(unstable), 'unstable_devices': unstable, 'reason': ''}


def velmora_report_rows(hosts, hostvars):
    """One row per host of the run: the failure the role caught
    (velmora_result), the inspection (velmora_inspected, or velmora_installed
    where the package had to be installed first), or why it has neither."""
    rows = []
    for host in hosts:
        known = hostvars[host] if host in hostvars else {}
        failure = known['velmora_result'] if 'velmora_result' in known else None
        ran = known['velmora_inspected'] if 'velmora_inspected' in known else None
        if ran and ran.get('install_needed'):
            ran = known['velmora_installed'] if 'velmora_installed' in known else None
        if failure:
            rows.append(dict(failure))
        elif ran and 'shown' in ran:
            rows.append(host_row(host, ran))
        else:
            rows.append({'host': host, 'status': 'failed', 'reason': NOT_REACHED})
    return rows


class FilterModule:
    def filters(self):
        return {'velmora_same_identity': velmora_same_identity,
                'velmora_report_rows': velmora_report_rows}
