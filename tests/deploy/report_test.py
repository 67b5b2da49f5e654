#!/usr/bin/python3
"""The fleet report on the controller, from a table of host reports: which
hosts share a sealed identity (same_identity_as in the JSON and the CSV, and
the run's summary line), which identities may change (the second summary
line), and each host's machine kind from a table of machine objects, good
and hostile, against what each case expects.

    tests/deploy/report_test.py        (exit 77 = skipped: no ansible-playbook)
"""
import csv
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# A checkout's collections folder, which holds velmora.inspector (deploy/ansible).
COLLECTIONS = os.path.join(ROOT, 'deploy', 'collections')


NO_MACHINE = object()   # what an inspector older than the machine object gives


def ok(host, serial, cpu=('24A', '19', '101'), hdd_stability='stable', installed=False,
       cpu_stability='stable', machine=NO_MACHINE):
    """What an inspected host leaves: velmora_host's result (where the
    package had to be installed, the second run's, behind the first's)."""
    ran = {'install_needed': False, 'made': True, 'size': 300,
           'shown': {'name': host, 'description': 'Rack 3', 'hardware_bytes': 96},
           'probed': {'devices': [
               {'device': 'HDD', 'description': 'Hard disk drive', 'source': 'statfs f_fsid',
                'detail': 'ext2/ext3/ext4', 'stability': hdd_stability, 'records': {'SerialNumber': serial}},
               {'device': 'CPU', 'description': 'Processor', 'source': 'CPUID', 'detail': 'leaf 1',
                'stability': cpu_stability, 'records': dict(zip(('Type', 'Level', 'Revision'), cpu))}]}}
    if machine is not NO_MACHINE:
        ran['probed']['machine'] = machine
    if installed:
        return host, {'velmora_inspected': {'install_needed': True, 'installed_version': ''},
                      'velmora_installed': ran}
    return host, {'velmora_inspected': ran}


def failed(host):
    # (a message of two lines, with quotes: one line of the CSV, quotes doubled)
    return host, {'velmora_result': {
        'host': host, 'status': 'failed',
        'reason': 'Inspect the host: velmora-inspector exited with 1: "a.si"\nsecond line'}}


def machine(kind, hypervisor=None, platform=None, container=False, sources=None, **fields):
    """A --probe --json machine object, with fields put over it."""
    found = {'kind': kind, 'hypervisor': hypervisor, 'platform': platform, 'container': container,
             'sources': [{'source': 'CPUID', 'detail': 'leaf 0x40000000'}] if sources is None else sources}
    found.update(fields)
    return found


def without(found, key):
    return {k: v for k, v in found.items() if k != key}


KVM = machine('virtual', 'KVM', 'QEMU', sources=[{'source': 'CPUID', 'detail': 'leaf 0x40000000'},
                                                 {'source': '/sys/class/dmi/id/sys_vendor', 'detail': 'QEMU'}])
JUNK = [[[[[{'x': 'y' * 300}]]]]]
# host: (its machine object, its CPU's stability and its disk's, and what
#        the report says: (kind, hypervisor, platform) or, for a host
#        that fails, what its reason holds)
MACHINES = {
    'physical': (machine('physical', sources=[{'source': 'CPUID', 'detail': 'leaf 1, no hypervisor bit'}] * 16),
                 'stable', 'stable', ('physical', None, None)),
    'kvm-vm': (KVM, 'host-dependent', 'stable', ('virtual', 'KVM', 'QEMU')),
    'azure-container': (machine('virtual', 'Microsoft Hyper-V', 'Microsoft Azure', container=True),
                        'host-dependent', 'unstable', ('virtual', 'Microsoft Hyper-V', 'Microsoft Azure')),
    'docker': (machine('container', container=True, sources=[{'source': '/.dockerenv', 'detail': ''}]),
               'stable', 'unstable', ('container', None, None)),
    'emulated': (machine('emulated', None, 'QEMU'), 'emulated', 'stable', ('emulated', None, 'QEMU')),
    'user-namespace': (machine('unverified', 'KVM', container=True, unverified=[
        {'cause': 'user-namespace', 'detail': '/proc/self/uid_map: 0 1000 1'}]),
                       'stable', 'unverified', ('unverified', 'KVM', None)),
    'old-program': (NO_MACHINE, 'stable', 'stable', ('unknown', None, None)),
    # (strings at their limits; a spreadsheet formula; junk beside the
    # fields, which the report does not carry)
    'at-limits': (machine('virtual', 'H' * 256, '+Cloud', sources=[{'source': 'S' * 256, 'detail': 'D' * 512,
                                                                    'junk': JUNK}], junk=JUNK),
                  'host-dependent', 'stable', ('virtual', 'H' * 256, '+Cloud')),
    'machine-null': (None, 'stable', 'stable', 'probed.machine is null, not an object'),
    'machine-list': ([KVM], 'stable', 'stable', 'probed.machine is a list, not an object'),
    'machine-empty': ({}, 'stable', 'stable', 'probed.machine.kind is missing, not a string'),
    'kind-unknown': (machine('unknown'), 'stable', 'stable', 'probed.machine.kind is none of'),
    'kind-case': (machine('Virtual', 'KVM'), 'stable', 'stable', 'probed.machine.kind is none of'),
    'kind-huge': (machine('v' * 100000), 'stable', 'stable', 'probed.machine.kind is 100000 characters long'),
    'kind-number': (machine(1), 'stable', 'stable', 'probed.machine.kind is a whole number, not a string'),
    'hypervisor-huge': (machine('virtual', 'K' * 257), 'stable', 'stable',
                        'probed.machine.hypervisor is 257 characters long, more than 256'),
    'hypervisor-true': (machine('virtual', True), 'stable', 'stable', 'probed.machine.hypervisor is a boolean'),
    'platform-junk': (machine('virtual', 'KVM', {'vendor': JUNK}), 'stable', 'stable',
                      'probed.machine.platform is an object, not a string'),
    'container-string': (machine('container', container='true'), 'stable', 'stable',
                         'probed.machine.container is a string, not a boolean'),
    'container-missing': (without(machine('physical'), 'container'), 'stable', 'stable',
                          'probed.machine.container is missing, not a boolean'),
    'physical-in-container': (machine('physical', container=True), 'stable', 'stable',
                              'probed.machine.kind is physical, but container is true'),
    'container-not-one': (machine('container', container=False), 'stable', 'stable',
                          'probed.machine.kind is container, but container is false'),
    'sources-missing': (without(machine('physical'), 'sources'), 'stable', 'stable',
                        'probed.machine.sources is missing, not a list'),
    'sources-object': (machine('physical', sources={'CPUID': 'leaf 1'}), 'stable', 'stable',
                       'probed.machine.sources is an object, not a list'),
    'sources-17': (machine('physical', sources=[{'source': 'CPUID', 'detail': 'x'}] * 17), 'stable', 'stable',
                   'probed.machine.sources has 17 entries, more than 16'),
    'sources-10000': (machine('physical', sources=[{'source': 'CPUID', 'detail': 'x'}] * 10000), 'stable',
                      'stable', 'probed.machine.sources has 10000 entries, more than 16'),
    'source-string': (machine('physical', sources=['CPUID']), 'stable', 'stable',
                      'probed.machine.sources[0] is a string, not an object'),
    'source-junk': (machine('physical', sources=[{'source': JUNK, 'detail': 'x'}]), 'stable', 'stable',
                    'probed.machine.sources[0].source is a list, not a string'),
    'detail-missing': (machine('physical', sources=[{'source': 'CPUID'}]), 'stable', 'stable',
                       'probed.machine.sources[0].detail is missing, not a string'),
    'detail-huge': (machine('physical', sources=[{'source': 'CPUID', 'detail': 'd' * 513}]), 'stable', 'stable',
                    'probed.machine.sources[0].detail is 513 characters long, more than 512'),
    'cpu-stability-odd': (KVM, 'virtual', 'stable', 'probed.devices[1].stability is none of'),
}

# name: (hosts in the inventory, what each recorded (absent: not reached),
#        expected same_identity_as per host, the line on identities that
#        may change)
CASES = {
    'all equal': (
        ['a', 'b', 'c'],
        [ok('a', 'F9909E06'), ok('b', 'F9909E06'), ok('c', 'F9909E06')],
        {'a': ['b', 'c'], 'b': ['a', 'c'], 'c': ['a', 'b']},
        '0 of 3 inspected hosts have an identity that may change: 0 unstable, 0 host-dependent, 0 emulated.'),
    'two of three equal': (
        ['web-3', 'web-1', 'web-2'],
        [ok('web-3', 'F9909E06'), ok('web-1', 'F9909E06', installed=True), ok('web-2', '1234ABCD')],
        {'web-1': ['web-3'], 'web-2': [], 'web-3': ['web-1']},
        '0 of 3 inspected hosts have an identity that may change: 0 unstable, 0 host-dependent, 0 emulated.'),
    'none equal, though the CPUs or the disks are': (
        ['a', 'b', 'c'],
        [ok('a', 'F9909E06'), ok('b', 'F9909E07'), ok('c', 'F9909E06', cpu=('24A', '19', '102'))],
        {'a': [], 'b': [], 'c': []},
        '0 of 3 inspected hosts have an identity that may change: 0 unstable, 0 host-dependent, 0 emulated.'),
    'a failed host and one not reached share nothing': (
        ['a', 'b', 'c', 'd'],
        [ok('a', 'F9909E06'), ok('b', 'F9909E06'), failed('c')],
        {'a': ['b'], 'b': ['a'], 'c': [], 'd': []},
        '0 of 2 inspected hosts have an identity that may change: 0 unstable, 0 host-dependent, 0 emulated.'),
    'an unstable host is compared by the records it sealed': (
        ['a', 'b', 'c'],
        [ok('a', 'F9909E06', hdd_stability='unstable'), ok('b', 'F9909E06'),
         ok('c', '0BADF00D', hdd_stability='unstable')],
        {'a': ['b'], 'b': ['a'], 'c': []},
        '2 of 3 inspected hosts have an identity that may change: 2 unstable (a, c), 0 host-dependent, 0 emulated.'),
    # (one VM cloned from another shares its identity: their processors are
    # their host's, and the clone kept the volume serial)
    'machine kinds, and hostile machine objects': (
        list(MACHINES) + ['kvm-clone'],
        [ok(host, '%08X' % i, machine=m, cpu_stability=cpu, hdd_stability=hdd)
         for i, (host, (m, cpu, hdd, _)) in enumerate(MACHINES.items())]
        + [ok('kvm-clone', '00000001', machine=KVM, cpu_stability='host-dependent')],
        dict({h: [] for h in MACHINES}, **{'kvm-vm': ['kvm-clone'], 'kvm-clone': ['kvm-vm']}),
        '6 of 9 inspected hosts have an identity that may change: 2 unstable (azure-container, docker), '
        '4 host-dependent (kvm-vm, azure-container, at-limits, kvm-clone), 1 emulated (emulated).'),
}


def malformed(host):
    """What the reason of a host whose machine object is malformed holds, or None."""
    expected = MACHINES[host][3] if host in MACHINES else None
    return expected if isinstance(expected, str) else None


def check_machine(expect, host, row, line):
    """The host's kind, hypervisor and platform, in the JSON and in its CSV
    line; its sources in the JSON, without what lay beside them."""
    kind, hypervisor, platform = MACHINES[host][3]
    found = MACHINES[host][0]
    if found is NO_MACHINE:
        want = {'kind': 'unknown', 'hypervisor': None, 'platform': None, 'container': None, 'sources': []}
    else:
        want = {'kind': kind, 'hypervisor': hypervisor, 'platform': platform, 'container': found['container'],
                'sources': [{'source': s['source'], 'detail': s['detail']} for s in found['sources']]}
    expect(row.get('machine') == want, '%s: JSON machine %.300r' % (host, row.get('machine')))
    want = {'machine_kind': kind, 'hypervisor': hypervisor or '', 'platform': platform or ''}
    want = {k: "'" + v if v.startswith(('=', '+', '-', '@')) else v for k, v in want.items()}
    expect({k: line.get(k) for k in want} == want, '%s: CSV %.300r' % (host, line))


def run_case(tmp, name, hosts, recorded, expected, changing):
    case_dir = os.path.join(tmp, name.replace(' ', '-').replace(',', ''))
    os.makedirs(case_dir)
    with open(os.path.join(case_dir, 'inventory.ini'), 'w') as f:
        f.write('\n'.join(['[linux]'] + ['%s ansible_connection=local' % h for h in hosts]) + '\n')
    fleet = os.path.join(case_dir, 'fleet')
    with open(os.path.join(case_dir, 'vars.json'), 'w') as f:
        json.dump({'velmora_case': dict(recorded), 'velmora_fleet_dir': fleet}, f)
    env = dict(os.environ, ANSIBLE_COLLECTIONS_PATH=COLLECTIONS,
               ANSIBLE_LOCAL_TEMP=os.path.join(case_dir, 'ansible-local'),
               ANSIBLE_HOME=os.path.join(case_dir, 'ansible-home'),
               ANSIBLE_CONFIG=os.path.join(case_dir, 'none.cfg'),
               ANSIBLE_NOCOLOR='1', ANSIBLE_LOCALHOST_WARNING='false', ANSIBLE_RETRY_FILES_ENABLED='false',
               ANSIBLE_PYTHON_INTERPRETER=sys.executable)
    done = subprocess.run(['ansible-playbook', '-i', os.path.join(case_dir, 'inventory.ini'),
                           '-e', '@' + os.path.join(case_dir, 'vars.json'),
                           os.path.join(ROOT, 'tests', 'deploy', 'report_play.yml')],
                          env=env, capture_output=True, text=True, timeout=300, check=False)
    failures = []

    def expect(cond, what):
        if not cond:
            failures.append(what)

    expect(done.returncode == 0, 'ansible-playbook exited with %d' % done.returncode)
    if done.returncode == 0:
        report = json.load(open(os.path.join(fleet, 'fleet-report.json')))
        got = {r['host']: r.get('same_identity_as') for r in report['hosts']}
        expect(got == expected, 'JSON same_identity_as %r, expected %r' % (got, expected))
        sharing = sorted(h for h, others in expected.items() if others)
        expect(sorted(report['same_identity']) == sharing,
               'JSON same_identity %r, expected %r' % (report['same_identity'], sharing))
        with open(os.path.join(fleet, 'fleet-report.csv'), newline='') as f:
            text = f.read()
        lines = list(csv.DictReader(io.StringIO(text)))
        expect(len(text.splitlines()) == len(hosts) + 1, 'the CSV is not one line per host:\n' + text)
        rows = {r['host']: r['same_identity_as'] for r in lines}
        want = {h: ' '.join(others) for h, others in expected.items()}
        expect(rows == want, 'CSV same_identity_as %r, expected %r' % (rows, want))
        for line in lines:
            reason = next((left['velmora_result']['reason'] for host, left in recorded
                           if host == line['host'] and 'velmora_result' in left), None)
            if reason:
                # (one line, as every text of a host's is shown: the break as \n)
                expect(line['reason'] == reason.replace('\n', '\\n'), 'CSV reason %r' % line['reason'])
        inspected = sum(1 for host, left in recorded if 'velmora_result' not in left and not malformed(host))
        line = '%d of %d inspected hosts share their sealed identity with another host' % (
            len(sharing), inspected)
        # The inspected hosts' rows, from what velmora_host returned.
        changed = {'unstable': [], 'host_dependent': [], 'emulated': []}
        for host, left in recorded:
            row = next(r for r in report['hosts'] if r['host'] == host)
            if 'velmora_result' in left:
                expect(row['status'] == 'failed', '%s: %r' % (host, row))
                continue
            if malformed(host):
                expect(row['status'] == 'failed' and row['reason'].startswith('the host\'s result is malformed: ')
                       and malformed(host) in row['reason'] and len(row['reason']) < 200,
                       '%s: %.300r' % (host, row))
                cells = next(l for l in lines if l['host'] == host)
                expect(cells['machine_kind'] == cells['hypervisor'] == cells['platform'] == '',
                       '%s: CSV of a failed host %.300r' % (host, cells))
                continue
            ran = left.get('velmora_installed', left['velmora_inspected'])
            want_row = {'status': 'ok', 'computer_name': host, 'file': host + '.si', 'size': 300,
                        'description': 'Rack 3', 'hardware_bytes': 96}
            for field in changed:
                devices = [d['device'] for d in ran['probed']['devices']
                           if d['stability'] == field.replace('_', '-')]
                want_row.update({field + '_identity': bool(devices), field + '_devices': devices})
                changed[field] += [host] if devices else []
            expect({k: row.get(k) for k in want_row} == want_row, '%s: row %r' % (host, row))
            expect([d['records'] for d in row.get('devices') or []] == [d['records'] for d in ran['probed']['devices']],
                   '%s: devices %r' % (host, row.get('devices')))
            if host in MACHINES:
                check_machine(expect, host, row, next(l for l in lines if l['host'] == host))
        for field, want in changed.items():
            expect(report[field + '_identity'] == want,
                   'JSON %s_identity %r, expected %r' % (field, report[field + '_identity'], want))
        said = ' '.join(done.stdout.split())
        expect(line in said, 'no summary line "%s"' % line)
        expect(changing in said, 'no summary line "%s"' % changing)
    if failures:
        print('FAIL: %s:\n    %s' % (name, '\n    '.join(failures)))
        print(done.stdout[-4000:], done.stderr[-4000:])
    else:
        print('ok: %s' % name)
    return not failures


def main():
    if not shutil.which('ansible-playbook'):
        print('report test skipped: ansible-playbook is missing (scripts/deps.sh installs it)')
        return 77
    tmp = tempfile.mkdtemp(prefix='velmora-report.')
    try:
        results = [run_case(tmp, name, *case) for name, case in CASES.items()]
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print('report test: %d of %d cases passed' % (sum(results), len(results)))
    return 0 if all(results) else 1


if __name__ == '__main__':
    sys.exit(main())
