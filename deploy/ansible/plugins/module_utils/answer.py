# Whether an inspected host's answer makes a row of the fleet report, and
# the row it makes: what velmora_host (or the Windows play) returned, each
# field checked for its type, size and the values velmora-inspector gives.
#
# host_row: the row, or ValueError saying what is wrong.
#
# malformed: why the answer makes no row, or '' (checked before the
# host's file is fetched).

import json

from ansible_collections.velmora.inspector.plugins.module_utils.text import (
    FILE_LIMIT, count, json_kind, mapping, optional_text, text)

# The longest reason a row keeps.
REASON_LIMIT = 2000
STABILITIES = ('stable', 'unstable', 'absent', 'host-dependent', 'emulated', 'unverified')
# The first that holds: files the user could have laid out, a processor seen
# through an emulator, a hypervisor, a container.
MACHINE_KINDS = ('unverified', 'emulated', 'virtual', 'container', 'physical')
MACHINE_SOURCES = 16
# (row field, device stability) of the identities that may change
CHANGING = (('unstable', 'unstable'), ('host_dependent', 'host-dependent'), ('emulated', 'emulated'))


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


def malformed(ran):
    """Why an inspected host's result is not one velmora-inspector gives,
    or '': checked before the host's file is fetched."""
    try:
        host_row('', ran)
    except ValueError as e:
        return str(e)
    return ''

