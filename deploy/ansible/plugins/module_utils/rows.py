# The fleet report's rows.
#
# report_rows: one row per host of the run (the report action's).
#
# same_identity: gives every row of the fleet report "same_identity_as",
# the sorted names of the other hosts of the run whose device records
# (what --probe --json reported, the records the file seals) are all equal
# to this host's. Hosts cloned from one image or template that kept its
# file-system identity end up with the same sealed identity, and a licence
# issued for one would hold on every clone.
#
# A host without a file, or whose probe reported no device, shares nothing.
# Hosts are grouped by their records, so finding the groups is linear; each
# group is sorted once.
#
# changing_identity: the run's line on hosts whose identity may change.

from ansible_collections.velmora.inspector.plugins.module_utils.answer import CHANGING, REASON_LIMIT, host_row
from ansible_collections.velmora.inspector.plugins.module_utils.names import unsafe_name
from ansible_collections.velmora.inspector.plugins.module_utils.text import clean_text

NOT_REACHED = 'not reached: the host was unreachable, or the run stopped before it'


def identity(row):
    """The host's device records as one comparable value, or None."""
    if row.get('status') != 'ok' or not row.get('devices'):
        return None
    return tuple(sorted(
        (str(d.get('device', '')), tuple(sorted((str(k), str(v)) for k, v in (d.get('records') or {}).items())))
        for d in row['devices']))


def same_identity(rows):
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



def changing_identity(rows):
    """The run's line on the hosts whose identity may change: 'N of M
    inspected hosts ...', then how many, and which, by stability."""
    inspected = [r for r in rows if r.get('status') == 'ok']
    parts = []
    for name, stability in CHANGING:
        hosts = [r['host'] for r in inspected if r.get(name + '_identity')]
        parts.append('%d %s%s' % (len(hosts), stability, ' (%s)' % ', '.join(hosts) if hosts else ''))
    changing = sum(1 for r in inspected if any(r.get(name + '_identity') for name, _ in CHANGING))
    return '%d of %d inspected hosts have an identity that may change: %s.' % (
        changing, len(inspected), ', '.join(parts))


def failed_row(host, reason):
    reason = clean_text(reason if isinstance(reason, str) else 'the host recorded a failure without a reason')
    if len(reason) > REASON_LIMIT:
        reason = reason[:REASON_LIMIT] + '...'
    return {'host': host, 'status': 'failed', 'reason': reason}


def report_rows(hosts, hostvars):
    """One row per host of the run, under its inventory name, from that
    host's own variables: the failure the role caught (velmora_result, of
    which only the reason is read), the inspection (velmora_inspected, or
    velmora_installed where the package had to be installed first), or
    why it has neither. A host whose name is not a safe file name, or
    whose result is malformed, is failed with the reason."""
    rows = []
    for host in hosts:
        name = clean_text(host) if isinstance(host, str) else ''
        unsafe = unsafe_name(host)
        known = hostvars[host] if not unsafe and host in hostvars else {}
        failure = known['velmora_result'] if 'velmora_result' in known else None
        ran = known['velmora_inspected'] if 'velmora_inspected' in known else None
        if isinstance(ran, dict) and ran.get('install_needed'):
            ran = known['velmora_installed'] if 'velmora_installed' in known else None
        if unsafe:
            rows.append(failed_row(name, 'the host is refused, its name is not a safe file name: ' + unsafe))
        elif failure:
            rows.append(failed_row(name, failure.get('reason') if isinstance(failure, dict) else None))
        elif isinstance(ran, dict) and 'shown' in ran:
            try:
                rows.append(host_row(name, ran))
            except ValueError as e:
                rows.append(failed_row(name, 'the host\'s result is malformed: %s' % e))
        else:
            rows.append(failed_row(name, NOT_REACHED))
    return rows

