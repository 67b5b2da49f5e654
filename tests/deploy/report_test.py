#!/usr/bin/python3
"""The fleet report on the controller, from a table of host reports: which
hosts share a sealed identity (same_identity_as in the JSON and the CSV, and
the run's summary line), against what each case expects.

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


def ok(host, serial, cpu=('24A', '19', '101'), hdd_stability='stable', installed=False):
    """What an inspected host leaves: velmora_host's result (where the
    package had to be installed, the second run's, behind the first's)."""
    ran = {'install_needed': False, 'made': True, 'size': 300,
           'shown': {'name': host, 'description': 'Rack 3', 'hardware_bytes': 96},
           'probed': {'devices': [
               {'device': 'HDD', 'description': 'Hard disk drive', 'source': 'statfs f_fsid',
                'detail': 'ext2/ext3/ext4', 'stability': hdd_stability, 'records': {'SerialNumber': serial}},
               {'device': 'CPU', 'description': 'Processor', 'source': 'CPUID', 'detail': 'leaf 1',
                'stability': 'stable', 'records': dict(zip(('Type', 'Level', 'Revision'), cpu))}]}}
    if installed:
        return host, {'velmora_inspected': {'install_needed': True, 'installed_version': ''},
                      'velmora_installed': ran}
    return host, {'velmora_inspected': ran}


def failed(host):
    # (a message of two lines, with quotes: one line of the CSV, quotes doubled)
    return host, {'velmora_result': {
        'host': host, 'status': 'failed',
        'reason': 'Inspect the host: velmora-inspector exited with 1: "a.si"\nsecond line'}}


# name: (hosts in the inventory, what each recorded (absent: not reached),
#        expected same_identity_as per host)
CASES = {
    'all equal': (
        ['a', 'b', 'c'],
        [ok('a', 'F9909E06'), ok('b', 'F9909E06'), ok('c', 'F9909E06')],
        {'a': ['b', 'c'], 'b': ['a', 'c'], 'c': ['a', 'b']}),
    'two of three equal': (
        ['web-3', 'web-1', 'web-2'],
        [ok('web-3', 'F9909E06'), ok('web-1', 'F9909E06', installed=True), ok('web-2', '1234ABCD')],
        {'web-1': ['web-3'], 'web-2': [], 'web-3': ['web-1']}),
    'none equal, though the CPUs or the disks are': (
        ['a', 'b', 'c'],
        [ok('a', 'F9909E06'), ok('b', 'F9909E07'), ok('c', 'F9909E06', cpu=('24A', '19', '102'))],
        {'a': [], 'b': [], 'c': []}),
    'a failed host and one not reached share nothing': (
        ['a', 'b', 'c', 'd'],
        [ok('a', 'F9909E06'), ok('b', 'F9909E06'), failed('c')],
        {'a': ['b'], 'b': ['a'], 'c': [], 'd': []}),
    'an unstable host is compared by the records it sealed': (
        ['a', 'b', 'c'],
        [ok('a', 'F9909E06', hdd_stability='unstable'), ok('b', 'F9909E06'),
         ok('c', '0BADF00D', hdd_stability='unstable')],
        {'a': ['b'], 'b': ['a'], 'c': []}),
}


def run_case(tmp, name, hosts, recorded, expected):
    case_dir = os.path.join(tmp, name.replace(' ', '-').replace(',', ''))
    os.makedirs(case_dir)
    with open(os.path.join(case_dir, 'inventory.ini'), 'w') as f:
        f.write('\n'.join(['[linux]'] + ['%s ansible_connection=local' % h for h in hosts]) + '\n')
    fleet = os.path.join(case_dir, 'fleet')
    with open(os.path.join(case_dir, 'vars.json'), 'w') as f:
        json.dump({'velmora_case': dict(recorded), 'velmora_fleet_dir': fleet}, f)
    env = dict(os.environ, ANSIBLE_ROLES_PATH=os.path.join(ROOT, 'deploy', 'ansible', 'roles'),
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
                expect(line['reason'] == reason.replace('\n', ' '), 'CSV reason %r' % line['reason'])
        inspected = sum(1 for _, left in recorded if 'velmora_result' not in left)
        line = '%d of %d inspected hosts share their sealed identity with another host' % (
            len(sharing), inspected)
        # The inspected hosts' rows, from what velmora_host returned.
        for host, left in recorded:
            row = next(r for r in report['hosts'] if r['host'] == host)
            if 'velmora_result' in left:
                expect(row['status'] == 'failed', '%s: %r' % (host, row))
                continue
            ran = left.get('velmora_installed', left['velmora_inspected'])
            unstable = [d['device'] for d in ran['probed']['devices'] if d['stability'] == 'unstable']
            want_row = {'status': 'ok', 'computer_name': host, 'file': host + '.si', 'size': 300,
                        'description': 'Rack 3', 'hardware_bytes': 96, 'unstable_identity': bool(unstable),
                        'unstable_devices': unstable}
            expect({k: row.get(k) for k in want_row} == want_row, '%s: row %r' % (host, row))
            expect([d['records'] for d in row['devices']] == [d['records'] for d in ran['probed']['devices']],
                   '%s: devices %r' % (host, row['devices']))
        expect(line in ' '.join(done.stdout.split()), 'no summary line "%s"' % line)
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
