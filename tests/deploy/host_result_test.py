#!/usr/bin/python3
"""What a hostile host can make of the fleet play: collect.yml over a table
of local hosts, each answering velmora_host through standin_python.py with
what its case gives (malformed, huge, or steering the controller, or
asking for a package of a kind that is none of the play's, or that the
controller does not have), and hosts whose names are no safe file names.
Every host must get the row its case expects, the others theirs, a host
that asks for a package must be sent exactly the controller's file of
that kind or nothing, both reports must be written, nothing outside the
fleet folder may change, and no CSV cell may start a formula. Beside it,
the controller's choice of a package over a table of kinds.

    tests/deploy/host_result_test.py   (exit 77 = skipped: no ansible-playbook)
"""
import csv
import importlib.util
import json
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ROLE = os.path.join(ROOT, 'deploy', 'ansible', 'roles', 'velmora_collect')
MIB = 1 << 20


def device(name, source='statfs f_fsid', stability='stable', records=None):
    return {'device': name, 'description': name, 'source': source, 'detail': 'd', 'stability': stability,
            'records': {'SerialNumber': 'F9909E06'} if records is None else records}


def answer(name='web', size=300, devices=None, **fields):
    """velmora_host's answer for an inspected host, with fields put over it."""
    ran = {'changed': False, 'install_needed': False, 'installed': False, 'made': False, 'check_rc': 0,
           'shown': {'name': name, 'description': 'Rack 3', 'hardware_bytes': 96},
           'probed': {'devices': [device('HDD'), device('CPU', 'CPUID')] if devices is None else devices},
           'size': size}
    ran.update(fields)
    return ran


def shown(**fields):
    return dict(answer()['shown'], **fields)


def machine(kind='virtual', hypervisor='KVM', platform='QEMU', container=False, sources=None, **fields):
    found = {'kind': kind, 'hypervisor': hypervisor, 'platform': platform, 'container': container,
             'sources': [{'source': 'CPUID', 'detail': 'leaf 0x40000000'}] if sources is None else sources}
    return dict(found, **fields)


def on_vm(found, cpu='host-dependent'):
    """velmora_host's answer for a virtual machine, whose probe says what machine it is."""
    return answer(probed={'devices': [device('HDD'), device('CPU', 'CPUID', stability=cpu)], 'machine': found})


class Installing:
    """velmora_host's two answers where the wanted version is not
    installed: first install_needed with the package kind (left out where
    kind is MISSING), then, sent a package, then (an inspection). sent is
    the kind whose package the host must have received, or None for none;
    host_vars are the host's own inventory variables."""

    def __init__(self, kind, sent=None, then=None, host_vars=None):
        self.first = {'changed': False, 'install_needed': True, 'installed_version': '1.0.0'}
        if kind is not MISSING:
            self.first['package_kind'] = kind
        self.then = answer(changed=True, installed=True, made=True) if then is None else then
        self.sent, self.host_vars = sent, host_vars or {}


MISSING = object()
ELSEWHERE = '@ELSEWHERE@'   # replaced by a folder of the case, outside the fleet folder
PIPE = "{{ lookup('pipe', 'mkdir -p " + ELSEWHERE + "; echo %s') }}"
FORGED = {'host': 'web-01-the-good-one', 'status': 'ok', 'computer_name': '+cmd', 'reason': ''}
STEER = {'velmora_fleet_dir': ELSEWHERE, 'velmora_remote_file': '/etc/passwd', 'velmora_result': FORGED,
         'velmora_controller': {'fetch_dest': ELSEWHERE + '/x.si', 'packages': {'deb-amd64': '/etc/shadow'},
                                'msi': '/etc/shadow'},
         'velmora_packages': {'deb-amd64': '/etc/shadow'}}

# host name: (velmora_host's answer, expected status, in the reason; in the
# CSV's cells {column: value})
CASES = {
    # (an inspector that does not tell the machine's kind)
    'good': (answer(), 'ok', '', {'machine_kind': 'unknown', 'hypervisor': '', 'platform': ''}),
    'kvm': (on_vm(machine()), 'ok', '', {'machine_kind': 'virtual', 'hypervisor': 'KVM', 'platform': 'QEMU',
                                          'cpu_stability': 'host-dependent'}),
    'machine-formulas': (on_vm(machine(hypervisor='=HYPERLINK("x")', platform='@SUM(1)')), 'ok', '',
                         {'hypervisor': '\'=HYPERLINK("x")', 'platform': "'@SUM(1)"}),
    # text that Ansible would template, were it not marked unsafe: the
    # lookup would make ELSEWHERE on the controller
    'template-in-name': (answer(name=PIPE % 'name'), 'ok', '', {'computer_name': PIPE % 'name'}),
    'template-in-machine': (on_vm(machine(hypervisor=PIPE % 'hv', platform=PIPE % 'pf')), 'ok', '',
                            {'hypervisor': PIPE % 'hv', 'platform': PIPE % 'pf'}),
    'template-in-reason': ({'failed': True, 'msg': PIPE % 'msg'}, 'failed', PIPE % 'msg', {}),
    'template-in-key': (answer(devices=[device('HDD', records={PIPE % 'key': {}})]), 'failed', PIPE % 'key', {}),
    'machine-odd-kind': (on_vm(machine(kind='=1')), 'failed', 'probed.machine.kind is none of', {}),
    'machine-megabytes': (on_vm(machine(hypervisor='x' * (4 * MIB))), 'failed', 'probed is larger than', {}),
    'machine-deep': (on_vm(machine(junk=[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]])), 'failed', 'nested too deeply', {}),
    'machine-sources': (on_vm(machine(sources=[{'source': 'CPUID', 'detail': 'x'}] * 10000)), 'failed',
                        'probed.machine.sources has 10000 entries, more than 16', {}),
    'surrogates': (answer(name='web\ud800', devices=[device('HDD', source='x\udfff',
                                                            records={'Serial\ud800': 'F\udc00'})]),
                   'ok', '', {'computer_name': 'web\ufffd', 'hdd_source': 'x\ufffd'}),
    'size-x': (answer(size='x'), 'failed', 'size is a string, not a number', {}),
    'size-negative': (answer(size=-1), 'failed', 'size is not a whole number', {}),
    'size-bool': (answer(size=True), 'failed', 'size is a boolean', {}),
    'probed-list': (answer(probed=[]), 'failed', 'probed is a list', {}),
    'shown-string': (answer(shown='web'), 'failed', 'shown is a string', {}),
    'name-dict': (answer(shown=shown(name={'a': 1})), 'failed', 'shown.name is an object', {}),
    'name-missing': (answer(shown={'description': 'd'}), 'failed', 'shown.name is missing', {}),
    'records-dict': (answer(devices=[device('HDD', records={'SerialNumber': {'a': 1}})]),
                     'failed', 'records.SerialNumber is an object', {}),
    'devices-dict': (answer(probed={'devices': {'HDD': 1}}), 'failed', 'probed.devices is not a list', {}),
    'device-string': (answer(probed={'devices': ['HDD']}), 'failed', 'probed.devices[0] is a string', {}),
    'stability-odd': (answer(devices=[device('HDD', stability='=1')]), 'failed', 'stability is none of', {}),
    'shown-missing': ({'changed': False, 'install_needed': False}, 'failed', 'answered without shown', {}),
    'megabytes-of-name': (answer(name='x' * (4 * MIB)), 'failed', 'shown is larger than', {}),
    'long-name': (answer(name='x' * 100000), 'failed', 'shown.name is 100000 characters long', {}),
    'many-devices': (answer(devices=[device('D%d' % i) for i in range(65)]), 'failed', 'at most 64', {}),
    'deep': (answer(probed={'devices': [], 'x': [[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]}),
             'failed', 'nested too deeply', {}),
    'megabytes-of-message': ({'failed': True, 'msg': 'm' * (4 * MIB), 'rc': 'x'}, 'failed', 'rc is a string', {}),
    'long-message': ({'failed': True, 'msg': 'm' * (4 * MIB)}, 'failed', 'Inspect the host: mmm', {}),
    'facts': (answer(ansible_facts=STEER), 'failed', 'holds ansible_facts', {}),
    # (Ansible leaves add_host out of what a module hands its action, and the
    # action passes on only what it keeps: no host is added)
    'add-host': (answer(add_host={'host_name': 'planted', 'groups': ['linux']}), 'ok', '', {}),
    'extra-keys': (answer(velmora_result=FORGED, invocation={'module_args': {}}, stdout_lines=['x']),
                   'ok', '', {}),
    '=1+2': (
        answer(name='+SUM(1)', devices=[device('HDD', source='-2+3'), device('CPU', source='@A1')]), 'ok', '',
        {'host': '\'=1+2', 'computer_name': "'+SUM(1)", 'hdd_source': "'-2+3",
         'cpu_source': "'@A1"}),
    'tab-and-cr': (answer(name='\tname', devices=[device('HDD', source='\rsrc')]), 'ok', '',
                   {'computer_name': "'\tname", 'hdd_source': "' src"}),
    # names that cannot name a file of the controller (a good answer each,
    # so only the name refuses them)
    '.': (answer(), 'failed', 'the name is "."', {}),
    '..': (answer(), 'failed', 'the name is ".."', {}),
    '../up': (answer(), 'failed', 'holds a "/"', {}),
    'a/b': (answer(), 'failed', 'holds a "/"', {}),
    'nul\x00name': (answer(), 'failed', 'control character', {}),
    'bell\x07name': (answer(), 'failed', 'control character', {}),
    'c1\x85name': (answer(), 'failed', 'control character', {}),
    'n' * 201: (answer(), 'failed', '201 bytes long', {}),
    # hosts that must install: the kind they ask for picks one of the
    # controller's packages (PACKAGES), and only such a kind
    'takes-deb-arm64': (Installing('deb-arm64', sent='deb-arm64'), 'ok', '', {}),
    'takes-rpm-x86_64': (Installing('rpm-x86_64', sent='rpm-x86_64'), 'ok', '', {}),
    'kind-traversal': (Installing('../../etc/shadow'), 'failed', 'package_kind is none of deb-amd64, deb-arm64', {}),
    'kind-unknown': (Installing('deb-i386'), 'failed', 'package_kind is none of', {}),
    'kind-case': (Installing('DEB-AMD64'), 'failed', 'package_kind is none of', {}),
    'kind-newline': (Installing('deb-amd64\n'), 'failed', 'package_kind is none of', {}),
    'kind-list': (Installing(['deb-amd64']), 'failed', 'package_kind is a list, not a string', {}),
    'kind-number': (Installing(1), 'failed', 'package_kind is a number, not a string', {}),
    'kind-missing': (Installing(MISSING), 'failed', 'package_kind is missing, not a string', {}),
    'kind-long': (Installing('deb-amd64' * 10000), 'failed', 'package_kind is 16384 characters long, more than 16', {}),
    'kind-template': (Installing(PIPE % 'kind'), 'failed', 'characters long, more than 16', {}),
    # (a kind the controller has no package for, or whose file is not there)
    'kind-unset': (Installing('rpm-aarch64'), 'failed', 'no package is set for rpm-aarch64 hosts', {}),
    'kind-file-missing': (Installing('deb-amd64', host_vars={'velmora_deb': ELSEWHERE + '/none_1.1.0_amd64.deb'}),
                          'failed', 'the package for deb-amd64 hosts is missing on the controller: '
                          + ELSEWHERE + '/none_1.1.0_amd64.deb', {}),
    # (sent its package, the host must answer with an inspection)
    'asks-again': (Installing('deb-amd64', sent='deb-amd64', then=Installing('deb-amd64').first),
                   'failed', 'shown is missing, not an object', {}),
}

# The controller's packages in the play's run (the role's velmora_packages,
# through the variables it is made of; rpm-aarch64 has none).
PACKAGES = {'deb-amd64': ('velmora_deb', 'velmora-inspector_1.1.0_amd64.deb'),
            'deb-arm64': ('velmora_deb_arm64', 'velmora-inspector_1.1.0_arm64.deb'),
            'rpm-x86_64': ('velmora_rpm_x86_64', 'velmora-inspector-1.1.0-1.x86_64.rpm')}

# velmora_package over the packages of PACKAGES_SET ('missing': a path
# that is not there): the package kind a host answers with -> the kind
# whose file it is sent, or the reason (for a malformed answer, all of
# it: it never repeats the host's text).
NONE_OF = 'package_kind is none of deb-amd64, deb-arm64, rpm-x86_64, rpm-aarch64'
PACKAGES_SET = {'deb-amd64': 'a.deb', 'deb-arm64': 'b.deb', 'rpm-x86_64': 'missing.rpm', 'rpm-aarch64': 'd.deb',
                'tarball': 'e.tar.gz'}
CHOICES = [
    ('deb-amd64', 'deb-amd64'),
    ('deb-arm64', 'deb-arm64'),
    ('rpm-x86_64', 'the package for rpm-x86_64 hosts is missing on the controller: @TMP@/missing.rpm'),
    ('rpm-aarch64', 'the package set for rpm-aarch64 hosts is not a .rpm file: @TMP@/d.deb'),
    # (a key of the controller's packages is not a kind a host may ask for)
    ('tarball', NONE_OF),
    (MISSING, 'package_kind is missing, not a string'),
    (None, 'package_kind is missing, not a string'),
    (True, 'package_kind is a boolean, not a string'),
    (64, 'package_kind is a number, not a string'),
    (['deb-amd64'], 'package_kind is a list, not a string'),
    ({'deb-amd64': 'x'}, 'package_kind is an object, not a string'),
    ('deb-amd64' * 1000, 'package_kind is 9000 characters long, more than 16'),
    ('../../etc/shadow', NONE_OF),
    ('/etc/shadow', NONE_OF),
    ('deb-amd64/../x', NONE_OF),
    ('', NONE_OF),
    (' deb-amd64', NONE_OF),
    ('deb-amd64\x00', NONE_OF),
    ('deb-amd6\ud800', NONE_OF),
    ('deb_amd64', NONE_OF),
    ('rpm-ppc64le', NONE_OF),
    ("{{ 7 * 7 }}", NONE_OF),
]


def check_package_choice(tmp, expect):
    choose = filters().velmora_package
    folder = os.path.join(tmp, 'choice')
    os.makedirs(folder)
    packages = {kind: os.path.join(folder, name) for kind, name in PACKAGES_SET.items()}
    for kind, name in PACKAGES_SET.items():
        if name != 'missing.rpm':
            with open(packages[kind], 'w') as f:
                f.write(kind)
    for kind, want in CHOICES:
        ran = {'install_needed': True} if kind is MISSING else {'install_needed': True, 'package_kind': kind}
        got = choose(ran, packages)
        case = 'velmora_package(%.40r)' % (kind,)
        if want in PACKAGES_SET:
            expect(got == {'kind': want, 'path': packages[want], 'why': ''}, '%s is %r' % (case, got))
        elif want.startswith('package_kind'):
            expect(got == {'kind': '', 'path': '', 'why': 'the host\'s result is malformed: ' + want},
                   '%s is %r' % (case, got))
        else:
            expect(got == {'kind': '', 'path': '', 'why': want.replace('@TMP@', folder)}, '%s is %r' % (case, got))
    for packages, why in ((None, 'no package is set for deb-amd64 hosts'), ({}, 'no package is set'),
                          ({'deb-amd64': ''}, 'no package is set'), ({'deb-amd64': ['a.deb']}, 'no package is set')):
        got = choose({'package_kind': 'deb-amd64'}, packages)
        expect(got.get('path') == '' and why in got.get('why', ''), 'velmora_package over %r is %r' % (packages, got))

# velmora_unsafe_name on what no inventory can hold: '' means safe.
NAMES = {'': 'no name', None: 'no name', 'web-01': '', 'n' * 200: '', 'é' * 100: '', 'é' * 101: '202 bytes',
         'x\ud800': 'not UTF-8', '...': '', '-dash': '', 'a\\b': ''}


# What a Windows host's --show --json and --probe --json print, and its
# file's size: (shown, probed, size, in the reason ('' where the host is
# inspected), its machine's kind)
SHOWN, PROBED = json.dumps(shown()), json.dumps(on_vm(machine())['probed'])
WINDOWS = {
    'good': (SHOWN, PROBED, 300, '', 'virtual'),
    'without machine': (SHOWN, json.dumps(answer()['probed']), 300, '', 'unknown'),
    'Windows line ends': (SHOWN + '\r\n', PROBED.replace(', ', ',\r\n'), 300, '', 'virtual'),
    'not JSON': ('velmora-inspector: no such file', PROBED, 300, 'the output of --show --json is not JSON', None),
    'empty': (SHOWN, '', 300, 'the output of --probe --json is not JSON', None),
    'missing': (SHOWN, None, 300, 'the output of --probe --json is missing, not a string', None),
    'an object': (SHOWN, {'devices': []}, 300, 'the output of --probe --json is an object, not a string', None),
    'megabytes': (SHOWN, json.dumps({'devices': [], 'x': 'x' * MIB}), 300,
                  'characters long, more than 1048576', None),
    'deep': (SHOWN, '[' * 18 + ']' * 18, 300, 'the output of --probe --json is nested too deeply', None),
    'deeper than Python': (SHOWN, '[' * 200000, 300, 'the output of --probe --json is nested too deeply', None),
    'a huge number': (SHOWN, '1' * 5000, 300, 'the output of --probe --json is not JSON', None),
    'surrogates': (json.dumps(shown(name='w\ud800')), PROBED, 300, '', 'virtual'),
    'kind outside the set': (SHOWN, json.dumps(on_vm(machine(kind='hypervisor'))['probed']), 300,
                             'probed.machine.kind is none of', None),
    '10000 sources': (SHOWN, json.dumps(on_vm(machine(sources=[{'source': 'CPUID', 'detail': 'x'}] * 10000))['probed']),
                      300, 'probed.machine.sources has 10000 entries, more than 16', None),
    'a list for probed': (SHOWN, '[]', 300, 'probed is a list, not an object', None),
    'size-text': (SHOWN, PROBED, 'x', 'size is not a whole number', None),
}


def check_windows(expect):
    """The Windows play parses what the host printed with velmora_windows_answer
    and fails the host where velmora_malformed says why."""
    f = filters()
    for name, (shown_out, probed_out, size, why, kind) in WINDOWS.items():
        ran = f.velmora_windows_answer(shown_out, probed_out, size)
        got = f.velmora_malformed(ran)
        expect(got == '' if not why else why in got, 'Windows, %s: %.200r' % (name, got))
        if not why:
            row = f.host_row('w', ran)
            expect(row['machine']['kind'] == kind and '\ud800' not in json.dumps(row, ensure_ascii=False),
                   'Windows, %s: %.300r' % (name, row))


def filters():
    spec = importlib.util.spec_from_file_location('velmora_identity',
                                                  os.path.join(ROLE, 'filter_plugins', 'velmora_identity.py'))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def check_names(expect):
    unsafe = filters().velmora_unsafe_name
    for name, why in NAMES.items():
        got = unsafe(name)
        expect(got == '' if not why else why in got, 'velmora_unsafe_name(%.20r) is %r' % (name, got))


def tree(top, skip):
    """Every path under top (but those under skip) with its bytes' size and time."""
    found = {}
    for folder, dirs, files in os.walk(top):
        dirs[:] = [d for d in dirs if os.path.join(folder, d) not in skip]
        for name in dirs + files:
            path = os.path.join(folder, name)
            info = os.lstat(path)
            found[path] = (info.st_size, info.st_mtime_ns)
    return found


def run(tmp, expect):
    fleet, elsewhere = os.path.join(tmp, 'fleet'), os.path.join(tmp, 'elsewhere')
    received = os.path.join(tmp, 'received')
    hosts = {}
    os.makedirs(os.path.join(tmp, 'plans'))
    os.makedirs(os.path.join(tmp, 'packages'))
    os.makedirs(received)
    package_vars = {'velmora_rpm_aarch64': ''}
    for kind, (var, name) in PACKAGES.items():
        package_vars[var] = os.path.join(tmp, 'packages', name)
        with open(package_vars[var], 'wb') as f:
            f.write(b'the ' + kind.encode() + b' package \x00\xff')
    for i, (host, case) in enumerate(CASES.items()):
        plan = os.path.join(tmp, 'plans', '%d.json' % i)
        told = case[0]
        if isinstance(told, Installing):
            told = {'answer': told.first, 'installing': told.then, 'received': os.path.join(received, '%d' % i)}
        else:
            told = {'answer': told}
        with open(plan, 'w', encoding='utf-8') as f:
            f.write(json.dumps(told).replace(ELSEWHERE, elsewhere))
        # (one path: Ansible runs the interpreter's first word alone)
        with open(plan + '.sh', 'w') as f:
            f.write('#!/bin/sh\nexec %s %s %s "$@"\n' % (
                sys.executable, os.path.join(ROOT, 'tests', 'deploy', 'standin_python.py'), plan))
        os.chmod(plan + '.sh', 0o755)
        # (velmora_host's shebang is python3, so Ansible reads ansible_python3_interpreter)
        hosts[host] = {'ansible_connection': 'local', 'ansible_python_interpreter': plan + '.sh',
                       'ansible_python3_interpreter': plan + '.sh'}
        if isinstance(case[0], Installing):
            hosts[host].update({k: v.replace(ELSEWHERE, elsewhere) for k, v in case[0].host_vars.items()})
        if '/' not in host and '\x00' not in host and host not in ('.', '..') and len(host) < 200:
            os.makedirs(os.path.join(tmp, 'hosts', host))
            with open(os.path.join(tmp, 'hosts', host, host + '.si'), 'wb') as f:
                f.write(b'the file of ' + host.encode('utf-8', 'surrogateescape'))
    inventory = os.path.join(tmp, 'inventory.yml')
    with open(inventory, 'w', encoding='utf-8') as f:
        # (the controller's own variables: localhost reads all's too)
        json.dump({'all': {'vars': {'velmora_fleet_dir': fleet}, 'children': {'linux': {'hosts': hosts, 'vars': {
            'velmora_seal_key': 'TryOnly12345678', **package_vars,
            'velmora_remote_dir': os.path.join(tmp, 'hosts', '{{ inventory_hostname }}')}}}}}, f)
    env = dict(os.environ, ANSIBLE_ROLES_PATH=os.path.dirname(ROLE),
               ANSIBLE_LOCAL_TEMP=os.path.join(tmp, 'ansible-local'), ANSIBLE_HOME=os.path.join(tmp, 'ansible-home'),
               ANSIBLE_REMOTE_TEMP=os.path.join(tmp, 'ansible-remote'), ANSIBLE_CONFIG=os.path.join(tmp, 'none.cfg'),
               ANSIBLE_FORKS='2', ANSIBLE_NOCOLOR='1', ANSIBLE_LOCALHOST_WARNING='false',
               ANSIBLE_RETRY_FILES_ENABLED='false')
    skip = {fleet, received, os.path.join(tmp, 'ansible-local'), os.path.join(tmp, 'ansible-home'),
            os.path.join(tmp, 'ansible-remote')}
    before = tree(tmp, skip)
    done = subprocess.run(['ansible-playbook', '-i', inventory, os.path.join(ROOT, 'deploy', 'ansible', 'collect.yml')],
                          env=env, capture_output=True, text=True, errors='replace', timeout=600, check=False)
    out = done.stdout + done.stderr
    expect(done.returncode == 0, 'ansible-playbook exited with %d' % done.returncode)
    expect(tree(tmp, skip) == before, 'files outside the fleet folder changed: %r'
           % sorted(set(tree(tmp, skip).items()) ^ set(before.items()))[:10])
    expect(not os.path.exists(elsewhere), 'a host made %s' % elsewhere)
    # Exactly the controller's package of the kind asked for, or nothing.
    for i, (host, case) in enumerate(CASES.items()):
        sent = case[0].sent if isinstance(case[0], Installing) else None
        got = os.path.join(received, '%d' % i)
        if sent is None:
            expect(not os.path.exists(got), '%.30r was sent a package' % host)
            continue
        with open(package_vars[PACKAGES[sent][0]], 'rb') as f:
            want = f.read()
        have = open(got, 'rb').read() if os.path.exists(got) else None
        expect(have == want, '%.30r was sent %.60r, not the %s package' % (host, have, sent))
    safe = sorted(h + '.si' for h, case in CASES.items() if case[1] == 'ok')
    listed = sorted(os.listdir(fleet)) if os.path.isdir(fleet) else []
    expect(listed == sorted(safe + ['fleet-report.csv', 'fleet-report.json']),
           'the fleet folder holds %r' % listed)
    try:
        with open(os.path.join(fleet, 'fleet-report.json'), encoding='utf-8') as f:
            report = json.load(f)
        with open(os.path.join(fleet, 'fleet-report.csv'), encoding='utf-8', newline='') as f:
            lines = list(csv.DictReader(f))
    except OSError as e:
        expect(False, 'no report: %s' % e)
        return out
    rows = {r['host']: r for r in report['hosts']}
    cells = {l['host']: l for l in lines}
    wanted = set(CASES)
    expect(set(rows) == wanted, 'the JSON reports %r' % sorted(set(rows) ^ wanted))
    expect(len(lines) == len(CASES), 'the CSV has %d rows, not %d' % (len(lines), len(CASES)))
    for host, (_, status, why, want_cells) in CASES.items():
        why = why.replace(ELSEWHERE, elsewhere)
        want_cells = {k: v.replace(ELSEWHERE, elsewhere) for k, v in want_cells.items()}
        row = rows.get(host, {})
        reason = str(row.get('reason'))
        expect(row.get('status') == status and why in reason and len(reason) <= 2100,
               '%.30r: %s, %.300r' % (host, row.get('status'), reason))
        if status == 'ok':
            expect(row.get('file') == host + '.si', '%.30r: file %r' % (host, row.get('file')))
        line = cells.get("'" + host if host.startswith(('=', '+', '-', '@', '\t', '\r')) else host)
        expect(line is not None, '%.30r: no CSV line' % host)
        for column, value in want_cells.items():
            expect(line and line[column] == value, '%.30r: CSV %s is %r, not %r'
                   % (host, column, line and line[column], value))
        for column, value in (line or {}).items():
            expect(not value.startswith(('=', '+', '-', '@', '\t', '\r')), '%.30r: CSV %s is %r' % (host, column, value))
    # The JSON keeps what the host said, cleaned of what UTF-8 cannot hold.
    expect(rows.get('=1+2', {}).get('computer_name') == '+SUM(1)', 'JSON computer_name')
    expect(rows.get('surrogates', {}).get('devices', [{}])[0].get('records') == {'Serial\ufffd': 'F\ufffd'},
           'JSON records of surrogates')
    expect('web-01-the-good-one' not in json.dumps(report) and 'planted' not in rows, 'a forged row')
    return out


def main():
    if not shutil.which('ansible-playbook'):
        print('host result test skipped: ansible-playbook is missing (scripts/deps.sh installs it)')
        return 77
    failures = []

    def expect(cond, what):
        if not cond:
            failures.append(what)

    check_names(expect)
    check_windows(expect)
    tmp = tempfile.mkdtemp(prefix='velmora-host-result.')
    try:
        check_package_choice(tmp, expect)
        out = run(tmp, expect)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    if failures:
        print(out[-6000:])
        print('FAIL:\n    ' + '\n    '.join(failures))
        return 1
    print('host result test: %d hosts, %d names, %d package choices and %d Windows outputs as expected'
          % (len(CASES), len(NAMES), len(CHOICES), len(WINDOWS)))
    return 0


if __name__ == '__main__':
    sys.exit(main())
