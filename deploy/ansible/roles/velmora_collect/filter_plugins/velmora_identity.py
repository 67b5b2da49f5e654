# The fleet report's rows.
#
# velmora_report_rows: one row per host of the run (the report action's).
#
# velmora_unsafe_name: why a host's name cannot name its file, or ''.
#
# velmora_malformed: why a host's result cannot make its row, or ''.
#
# velmora_package: the controller's file for the package a Linux host
# asks for (velmora_host's package_kind), or why there is none.
#
# velmora_poisoned_facts: the facts of a host that would stand in for a
# variable the role reads (velmora_pipelined_command refuses such a host).
#
# Beside them, the checks velmora_pipelined_command gives every answer of
# a host (clean_text, clean_tree, json_output), and the bounds they keep.
#
# velmora_changing_identity: the run's line on hosts whose identity may
# change.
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

import json
import math
import re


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
NAME_LIMIT = 200
REASON_LIMIT = 2000
TREE_LIMIT = 1 << 20
# The largest file velmora-inspector --show reads: no host's file is larger.
FILE_LIMIT = 33 << 20
STABILITIES = ('stable', 'unstable', 'absent', 'host-dependent', 'emulated', 'unverified')
# The first that holds: files the user could have laid out, a processor seen
# through an emulator, a hypervisor, a container.
MACHINE_KINDS = ('unverified', 'emulated', 'virtual', 'container', 'physical')
MACHINE_SOURCES = 16
# (row field, device stability) of the identities that may change
CHANGING = (('unstable', 'unstable'), ('host_dependent', 'host-dependent'), ('emulated', 'emulated'))


def velmora_unsafe_name(name):
    """Why a host's (inventory) name cannot be the name of its file on the
    controller, or '' where it can: the file is <velmora_fleet_dir>/<name>.si."""
    if not isinstance(name, str) or not name:
        return 'the host has no name'
    if name in ('.', '..'):
        return 'the name is "%s"' % name
    if '/' in name:
        return 'the name holds a "/"'
    if any(ord(c) < 0x20 or 0x7f <= ord(c) < 0xa0 for c in name):
        return 'the name holds a control character'
    try:
        size = len(name.encode('utf-8'))
    except UnicodeEncodeError:
        return 'the name is not UTF-8'
    if size > NAME_LIMIT:
        return 'the name is %d bytes long, more than %d' % (size, NAME_LIMIT)
    return ''


# What a host's text may not carry to the controller's terminal or report
# as it is: C0 and C1 controls, DEL, the line and paragraph separators, the
# bidirectional embeddings, overrides and isolates (which reorder what a
# terminal shows), and lone surrogates (which UTF-8 cannot hold).
_INVISIBLE = re.compile('[\x00-\x1f\x7f-\x9f\u2028\u2029\u202a-\u202e\u2066-\u2069\ud800-\udfff]')
_NAMED = {'\n': '\\n', '\r': '\\r', '\t': '\\t'}


def _escape(found):
    c = found.group(0)
    point = ord(c)
    if c in _NAMED:
        return _NAMED[c]
    if 0xd800 <= point <= 0xdfff:
        return '\ufffd'
    return ('\\x%02X' if point < 0x80 else '\\u%04X') % point


def clean_text(value):
    """value as one line that is safe to show, as velmora-inspector shows a
    text from outside: LF, CR and tab as \\n, \\r and \\t, any other C0
    control and DEL as \\xHH, a C1 control, U+2028, U+2029 and the
    bidirectional controls as \\uHHHH, a lone surrogate as U+FFFD. A
    backslash stays."""
    return _INVISIBLE.sub(_escape, value)


def json_kind(value):
    """What JSON calls the value's type, for a message."""
    if isinstance(value, bool):
        return 'a boolean'
    if isinstance(value, int):
        return 'a whole number'
    if isinstance(value, float):
        if value != value:
            return 'NaN'
        if value in (float('inf'), float('-inf')):
            return 'infinite'
        return 'a fractional number'
    if isinstance(value, str):
        return 'a string'
    if isinstance(value, (list, tuple)):
        return 'a list'
    if isinstance(value, dict):
        return 'an object'
    return 'missing' if value is None else 'a ' + type(value).__name__


def text(value, what, limit, default=None):
    """A string of the host's result, cleaned; ValueError where it is not a
    string or longer than limit. A missing one is default, where there is
    one."""
    if value is None and default is not None:
        return default
    if not isinstance(value, str):
        raise ValueError('%s is %s, not a string' % (what, json_kind(value)))
    if len(value) > limit:
        raise ValueError('%s is %d characters long, more than %d' % (what, len(value), limit))
    return clean_text(value)


def clean_tree(value, depth=0):
    """A copy of a JSON value with its strings cleaned; ValueError for a
    value JSON does not have or one nested deeper than 16."""
    if depth > 16:
        raise ValueError('is nested too deeply')
    if isinstance(value, dict):
        if not all(isinstance(k, str) for k in value):
            raise ValueError('has a key that is not a string')
        return {clean_text(k): clean_tree(v, depth + 1) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        return [clean_tree(v, depth + 1) for v in value]
    if isinstance(value, float) and not math.isfinite(value):
        raise ValueError('holds %s, which JSON does not have' % json_kind(value))
    if value is None or isinstance(value, (bool, int, float)):
        return value
    if isinstance(value, str):
        return clean_text(value)
    raise ValueError('holds a %s' % type(value).__name__)


def optional_text(value, what, limit):
    """A string of the host's result, or None where it is null or missing."""
    return None if value is None else text(value, what, limit)


def count(value, what, limit):
    """A whole number from 0 to limit; ValueError, saying what it is, for
    anything else (NaN, a fraction, a string, a number past the limit)."""
    if isinstance(value, bool) or not isinstance(value, int):
        raise ValueError('%s is %s, not a whole number' % (what, json_kind(value)))
    if value < 0:
        raise ValueError('%s is negative' % what)
    if value > limit:
        raise ValueError('%s is more than %d' % (what, limit))
    return value


def mapping(value, what):
    if not isinstance(value, dict):
        raise ValueError('%s is %s, not an object' % (what, json_kind(value)))
    return value


def device_row(d, where):
    d = mapping(d, where)
    records = mapping(d.get('records', {}), where + '.records')
    if len(records) > 64:
        raise ValueError('%s.records has %d entries, more than 64' % (where, len(records)))
    clean = {}
    for k, v in records.items():
        key = text(k, where + '.records key', 256)
        clean[key] = v if isinstance(v, int) and not isinstance(v, bool) else \
            text(v, '%s.records.%s' % (where, key), 1024)
    stability = text(d.get('stability'), where + '.stability', 16)
    if stability not in STABILITIES:
        raise ValueError('%s.stability is none of %s' % (where, ', '.join(STABILITIES)))
    return {'device': text(d.get('device'), where + '.device', 64),
            'source': text(d.get('source'), where + '.source', 256, ''),
            'detail': text(d.get('detail'), where + '.detail', 1024, ''),
            'stability': stability, 'records': clean}


def machine_row(probed):
    """What the host's probe says of the machine it runs on. An inspector
    older than that says nothing, and the machine is unknown."""
    if 'machine' not in probed:
        return {'kind': 'unknown', 'hypervisor': None, 'platform': None, 'container': None, 'sources': []}
    if probed['machine'] is None:
        raise ValueError('probed.machine is null, not an object')
    m = mapping(probed['machine'], 'probed.machine')
    kind = text(m.get('kind'), 'probed.machine.kind', 16)
    if kind not in MACHINE_KINDS:
        raise ValueError('probed.machine.kind is none of %s' % ', '.join(MACHINE_KINDS))
    container = m.get('container')
    if not isinstance(container, bool):
        raise ValueError('probed.machine.container is %s, not a boolean' % json_kind(container))
    # (a container inside a virtual machine is of the virtual kind)
    if kind == 'container' and not container or kind == 'physical' and container:
        raise ValueError('probed.machine.kind is %s, but container is %s' % (kind, json.dumps(container)))
    listed = m.get('sources')
    if not isinstance(listed, list):
        raise ValueError('probed.machine.sources is %s, not a list' % json_kind(listed))
    if len(listed) > MACHINE_SOURCES:
        raise ValueError('probed.machine.sources has %d entries, more than %d' % (len(listed), MACHINE_SOURCES))
    sources = []
    for i, s in enumerate(listed):
        where = 'probed.machine.sources[%d]' % i
        s = mapping(s, where)
        sources.append({'source': text(s.get('source'), where + '.source', 256),
                        'detail': text(s.get('detail'), where + '.detail', 512)})
    return {'kind': kind, 'hypervisor': optional_text(m.get('hypervisor'), 'probed.machine.hypervisor', 256),
            'platform': optional_text(m.get('platform'), 'probed.machine.platform', 256),
            'container': container, 'sources': sources}


def host_row(host, ran):
    """An inspected host's row, from what velmora_host (or the Windows
    play) returned: --show --json, --probe --json and the file's size.
    ValueError, saying what, where the result is not one velmora-inspector
    gives."""
    ran = mapping(ran, 'the result')
    if 'malformed' in ran:
        raise ValueError(text(ran['malformed'], 'the reason', REASON_LIMIT))
    shown = mapping(ran.get('shown'), 'shown')
    probed = mapping(ran.get('probed'), 'probed')
    listed = probed.get('devices', [])
    if not isinstance(listed, list) or len(listed) > 64:
        raise ValueError('probed.devices is not a list of at most 64 devices')
    devices = [device_row(d, 'probed.devices[%d]' % i) for i, d in enumerate(listed)]
    hardware_bytes = shown.get('hardware_bytes')
    row = {'host': host, 'status': 'ok', 'computer_name': text(shown.get('name'), 'shown.name', 1024),
           'description': text(shown.get('description'), 'shown.description', 4096, ''),
           'file': host + '.si', 'size': count(ran.get('size'), 'size', FILE_LIMIT),
           'hardware_bytes': None if hardware_bytes is None else count(hardware_bytes, 'shown.hardware_bytes',
                                                                      FILE_LIMIT),
           'devices': devices, 'machine': machine_row(probed), 'reason': ''}
    for name, stability in CHANGING:
        changing = [d['device'] for d in devices if d['stability'] == stability]
        row.update({name + '_identity': bool(changing), name + '_devices': changing})
    return row


def velmora_malformed(ran):
    """Why an inspected host's result is not one velmora-inspector gives,
    or '': checked before the host's file is fetched."""
    try:
        host_row('', ran)
    except ValueError as e:
        return str(e)
    return ''


# The packages a Linux host may ask for (velmora_host's KINDS), each with
# the ending its file must have.
PACKAGE_KINDS = {'deb-amd64': '.deb', 'deb-arm64': '.deb', 'rpm-x86_64': '.rpm', 'rpm-aarch64': '.rpm'}


def package_kind(ran):
    """The package kind an inspected host asks for, as the controller's own
    string; ValueError where it is not one of PACKAGE_KINDS."""
    kind = text(mapping(ran, 'the result').get('package_kind'), 'package_kind', 16)
    for known in PACKAGE_KINDS:
        if kind == known:
            return known
    raise ValueError('package_kind is none of %s' % ', '.join(PACKAGE_KINDS))


def velmora_package(ran, packages):
    """The file the controller sends to a host whose wanted version is not
    installed: {'kind': its kind, 'path': its path, 'why': ''}, or
    {'kind': '', 'path': '', 'why': why not}. The host's answer only picks
    one of the kinds; the path is the controller's, from packages (the
    controller's snapshot: {kind: {'path': checked path or '', 'why': why
    there is none}}), made before any host was reached."""
    try:
        kind = package_kind(ran)
    except ValueError as e:
        return {'kind': '', 'path': '', 'why': 'the host\'s result is malformed: %s' % e}
    chosen = packages.get(kind) if isinstance(packages, dict) else None
    path = chosen.get('path') if isinstance(chosen, dict) else None
    if not isinstance(path, str) or not path:
        why = chosen.get('why') if isinstance(chosen, dict) else None
        return {'kind': '', 'path': '', 'why': why or 'no package is set for %s hosts (velmora_packages)' % kind}
    return {'kind': kind, 'path': path, 'why': ''}


# What the role reads of a host's variables beyond velmora_* (Ansible's
# own, which a fact must not stand in for).
ROLE_VARIABLES = ('renew', 'ansible_pipelining', 'ansible_failed_task', 'ansible_failed_result',
                  'ansible_play_hosts_all', 'ansible_facts')


def velmora_poisoned_facts(facts):
    """The sorted names among a host's facts (ansible_facts, as Ansible
    keeps them: without the "ansible_" prefix) that would stand in for a
    variable the role reads: any velmora_*, or one of ROLE_VARIABLES.
    Facts come from the host, or from a fact cache that an earlier run
    filled with what the host answered."""
    if not isinstance(facts, dict):
        return []
    found = set()
    for key in facts:
        if not isinstance(key, str):
            continue
        if key.startswith(('velmora_', 'ansible_velmora_')) or key in ROLE_VARIABLES:
            found.add(clean_text(key[:64]))
        elif 'ansible_' + key in ROLE_VARIABLES:
            found.add('ansible_' + key)
    return sorted(found)


def json_output(out, what):
    """A program's JSON output as the host printed it, parsed within the
    bounds of an answer (TREE_LIMIT characters, nested 16 deep) and
    cleaned; ValueError saying why not."""
    if not isinstance(out, str):
        raise ValueError('the output of %s is %s, not a string' % (what, json_kind(out)))
    if len(out) > TREE_LIMIT:
        raise ValueError('the output of %s is %d characters long, more than %d' % (what, len(out), TREE_LIMIT))
    try:
        value = json.loads(out, parse_constant=_no_constant)
    except RecursionError:
        raise ValueError('the output of %s is nested too deeply' % what) from None
    except ValueError as e:
        raise ValueError('the output of %s is not JSON: %s' % (what, clean_text(str(e)[:200]))) from None
    try:
        return clean_tree(value)
    except ValueError as e:
        raise ValueError('the output of %s %s' % (what, e)) from None


def _no_constant(name):
    raise ValueError('%s is not a JSON value' % name)


def velmora_changing_identity(rows):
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


def velmora_report_rows(hosts, hostvars):
    """One row per host of the run, under its inventory name, from that
    host's own variables: the failure the role caught (velmora_result, of
    which only the reason is read), the inspection (velmora_inspected, or
    velmora_installed where the package had to be installed first), or
    why it has neither. A host whose name is not a safe file name, or
    whose result is malformed, is failed with the reason."""
    rows = []
    for host in hosts:
        name = clean_text(host) if isinstance(host, str) else ''
        unsafe = velmora_unsafe_name(host)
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


class FilterModule:
    def filters(self):
        # (velmora_report_rows and velmora_same_identity are the report
        # action's: see action_plugins/velmora_report.py)
        return {'velmora_unsafe_name': velmora_unsafe_name,
                'velmora_malformed': velmora_malformed,
                'velmora_package': velmora_package,
                'velmora_poisoned_facts': velmora_poisoned_facts,
                'velmora_changing_identity': velmora_changing_identity}
