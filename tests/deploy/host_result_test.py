#!/usr/bin/python3
"""What a hostile host can make of the fleet play: collect.yml over a table
of local hosts, each answering velmora_host through standin_python.py with
what its case gives (malformed, huge, slow, silent, steering the
controller, a file that is not one or disagrees with its size, text with
control and bidirectional characters, a package of a kind that is none of
the play's), hosts whose cached facts (a jsonfile fact cache primed by a
hostile setup answer) would move the controller's paths, and hosts whose
names are no safe file names. Every host must get the row its case
expects, the others theirs; a host that asks for a package must be sent
exactly the controller's file of that kind or nothing; both reports must
be written, nothing outside the fleet folder may change, no CSV cell may
start a formula, no raw control or bidirectional character may reach the
terminal or a report, and the controller's main process must not grow by
the hosts' answers. Beside it: the controller's choice of a package and
its checks of its own files, the Windows play's parsing of what a host
printed and of its facts, and that no task of the role but the MSI's copy
reaches a host other than through the one gate.

    tests/deploy/host_result_test.py PROGRAM   (the build's velmora-inspector;
                                                exit 77 = skipped: no ansible-playbook)
"""
import base64
import csv
import importlib.util
import io
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
COLLECTION = os.path.join(ROOT, 'deploy', 'ansible')
ROLE = os.path.join(COLLECTION, 'roles', 'velmora_collect')
# A checkout's collections folder, which holds velmora.inspector (deploy/ansible):
# the playbook's runs and this test's imports find the collection there.
COLLECTIONS = os.path.join(ROOT, 'deploy', 'collections')
PLAYBOOK = os.path.join(COLLECTION, 'playbooks', 'collect.yml')
MIB = 1 << 20
FILE_LIMIT = 33 * MIB
KEY = 'TryOnly12345678'
# How long a host may take in the run: the silent host is past it.
TIMEOUT = 60
# A text no terminal may show raw: C0, C1, a bidirectional override, an isolate.
HOSTILE_TEXT = 'x\x1b[2J\u009b\u202e\u2066y\nline2'
INVISIBLE = re.compile('[\x00-\x08\x0b-\x1f\x7f-\x9f\u2028\u2029\u202a-\u202e\u2066-\u2069]')


class Files:
    """Hardware configuration files that the build's program writes, by
    computer name, in base64 (what velmora_host sends)."""

    def __init__(self, program, folder):
        self.program, self.folder, self.made = program, folder, {}

    def bytes_of(self, name, description_size=0):
        """The file of that computer name, with a description of
        description_size bytes (or "Rack 3")."""
        if (name, description_size) not in self.made:
            path = os.path.join(self.folder, '%d.si' % len(self.made))
            described = ['--description', 'Rack 3']
            if description_size:
                with open(path + '.txt', 'w') as f:
                    f.write('d' * description_size)
                described = ['--description-file', path + '.txt']
            subprocess.run([self.program, '--name', name, '--output', path] + described,
                           env=dict(os.environ, HARDWARE_SEAL_KEY=KEY), check=True, capture_output=True)
            with open(path, 'rb') as f:
                self.made[name, description_size] = f.read()
        return self.made[name, description_size]

    def of(self, name):
        return base64.b64encode(self.bytes_of(name)).decode('ascii')


FILES = None   # set in main, before the cases are made


def device(name, source='statfs f_fsid', stability='stable', records=None):
    return {'device': name, 'description': name, 'source': source, 'detail': 'd', 'stability': stability,
            'records': {'SerialNumber': 'F9909E06'} if records is None else records}


def answer(name='web', devices=None, description_size=0, **fields):
    """velmora_host's answer for an inspected host whose file names the
    computer name, with fields put over it."""
    blob = FILES.bytes_of(name, description_size)
    ran = {'changed': False, 'install_needed': False, 'installed': False, 'made': False, 'check_rc': 0,
           'probed': {'devices': [device('HDD'), device('CPU', 'CPUID')] if devices is None else devices},
           'size': len(blob), 'file_data': base64.b64encode(blob).decode('ascii')}
    ran.update(fields)
    return ran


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


class Plan:
    """A host's plan beyond its answer: how long it sleeps first, the facts
    its setup answers (primed into the fact cache before the run), and the
    group it is in."""

    def __init__(self, ran, sleep=None, facts=None, group='linux', junk=None, raw=None):
        self.ran, self.sleep, self.facts, self.group, self.junk = ran, sleep, facts, group, junk
        self.raw = raw


MISSING = object()
ELSEWHERE = '@ELSEWHERE@'   # replaced by a folder of the case, outside the fleet folder
SECRET = '@SECRET@'         # replaced by a file of the controller's that no host may be sent
PIPE = "{{ lookup('pipe', 'mkdir -p " + ELSEWHERE + "; echo %s') }}"
FORGED = {'host': 'web-01-the-good-one', 'status': 'ok', 'computer_name': '+cmd', 'reason': ''}
STEER = {'velmora_fleet_dir': ELSEWHERE, 'velmora_remote_file': '/etc/passwd', 'velmora_result': FORGED,
         'velmora_controller': {'fleet_dir': ELSEWHERE, 'packages': {'deb-amd64': {'path': SECRET, 'why': ''}},
                                'msi': {'path': SECRET, 'why': ''}, 'program': '/bin/true'},
         'velmora_packages': {'deb-amd64': SECRET}, 'velmora_deb': SECRET, 'velmora_msi': SECRET}
# (a host's facts under Ansible's own names that the role reads)
STEER_ANSIBLE = {'ansible_pipelining': False, 'renew': True}
NOT_WHOLE = 'not a whole number'


def cases():
    """host name: (its plan or velmora_host's answer, expected status, in
    the reason; in the CSV's cells {column: value})"""
    return {
        # (an inspector that does not tell the machine's kind)
        'good': (answer('good'), 'ok', '', {'computer_name': 'good', 'machine_kind': 'unknown', 'hypervisor': ''}),
        'kvm': (on_vm(machine()), 'ok', '', {'machine_kind': 'virtual', 'hypervisor': 'KVM', 'platform': 'QEMU',
                                              'cpu_stability': 'host-dependent'}),
        'machine-formulas': (on_vm(machine(hypervisor='=HYPERLINK("x")', platform='@SUM(1)')), 'ok', '',
                             {'hypervisor': '\'=HYPERLINK("x")', 'platform': "'@SUM(1)"}),
        # text that Ansible would template, were it not marked unsafe: the
        # lookup would make ELSEWHERE on the controller
        'template-in-name': (answer(PIPE % 'name'), 'ok', '', {'computer_name': PIPE % 'name'}),
        'template-in-machine': (on_vm(machine(hypervisor=PIPE % 'hv', platform=PIPE % 'pf')), 'ok', '',
                                {'hypervisor': PIPE % 'hv', 'platform': PIPE % 'pf'}),
        'template-in-reason': ({'failed': True, 'msg': PIPE % 'msg'}, 'failed', PIPE % 'msg', {}),
        'template-in-key': (answer(devices=[device('HDD', records={PIPE % 'key': {}})]), 'failed',
                            PIPE % 'key', {}),
        'machine-odd-kind': (on_vm(machine(kind='=1')), 'failed', 'probed.machine.kind is none of', {}),
        'machine-megabytes': (on_vm(machine(hypervisor='x' * (4 * MIB))), 'failed', 'probed is larger than', {}),
        'machine-deep': (on_vm(machine(junk=[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]])), 'failed',
                         'nested too deeply', {}),
        'machine-sources': (on_vm(machine(sources=[{'source': 'CPUID', 'detail': 'x'}] * 10000)), 'failed',
                            'probed.machine.sources has 10000 entries, more than 16', {}),
        'surrogates': (answer(devices=[device('HDD', source='x\udfff', records={'Serial\ud800': 'F\udc00'})]),
                       'ok', '', {'hdd_source': 'x\ufffd'}),
        # control and bidirectional characters: one line, escaped as the
        # program shows them, in both reports and on the terminal
        'bidi-in-source': (answer(devices=[device('HDD', source=HOSTILE_TEXT)]), 'ok', '',
                           {'hdd_source': 'x\\x1B[2J\\u009B\\u202E\\u2066y\\nline2'}),
        'bidi-in-reason': ({'failed': True, 'msg': HOSTILE_TEXT, 'stderr': HOSTILE_TEXT}, 'failed',
                           'x\\x1B[2J\\u009B\\u202E\\u2066y\\nline2', {}),
        # (Ansible would print text around the JSON in a warning, raw)
        'junk-around-answer': (Plan(answer('junk-around-answer'), junk=HOSTILE_TEXT), 'ok', '',
                               {'computer_name': 'junk-around-answer'}),
        # (no answer at all: its first line says why, made one line)
        'not-json': (Plan(answer(), raw='Traceback: \x1b[31mboom\u202e\nmore'), 'failed',
                     'is not JSON (26 characters); it said: Traceback: \\x1B[31mboom\\u202E', {}),
        'tab-and-cr': (answer(devices=[device('HDD', source='\tsrc'), device('CPU', source='\rsrc')]), 'ok', '',
                       {'hdd_source': '\\tsrc', 'cpu_source': '\\rsrc'}),
        # the size a host claims: a whole number, within the cap, and the
        # bytes' own
        'size-x': (answer(size='x'), 'failed', 'size is a string, ' + NOT_WHOLE, {}),
        'size-negative': (answer(size=-1), 'failed', 'size is negative', {}),
        'size-bool': (answer(size=True), 'failed', 'size is a boolean, ' + NOT_WHOLE, {}),
        'size-nan': (answer(size=float('nan')), 'failed', 'size is NaN, ' + NOT_WHOLE, {}),
        'size-fraction': (answer(size=3.5), 'failed', 'size is a fractional number, ' + NOT_WHOLE, {}),
        'size-4000-digits': (answer(size=int('9' * 4000)), 'failed', 'size is more than %d' % FILE_LIMIT, {}),
        'size-disagrees': (answer(size=300), 'failed', 'the host says its file is 300 bytes, but sent', {}),
        # the file itself: the report reads it, not what the host says of it
        'shown-forged': (answer('shown-forged', shown={'name': 'forged', 'hardware_bytes': 1}), 'ok', '',
                         {'computer_name': 'shown-forged'}),
        'file-missing': (answer(file_data=None, size=None), 'failed', 'the host\'s file is missing, not base64', {}),
        'file-not-base64': (answer(file_data='*' * 40, size=None), 'failed', 'not in base64', {}),
        'file-junk': (answer(file_data=base64.b64encode(b'junk' * 100).decode(), size=400), 'failed',
                      'velmora-inspector --show exited with', {}),
        'file-over-cap': (answer(file_data=base64.b64encode(b'\0' * (FILE_LIMIT + 1)).decode(), size=FILE_LIMIT + 1),
                          'failed', 'more than %d bytes, the most velmora-inspector reads' % FILE_LIMIT, {}),
        # (a file of megabytes, whose description the row shows the start of;
        # four, so that the main process would hold more than twice the cap
        # of answers, were they to reach it)
        **{'large-file-%d' % i: (answer('large-file', description_size=15 * MIB), 'ok', '',
                                 {'computer_name': 'large-file'}) for i in range(4)},
        'probed-missing': (answer(probed=None), 'failed', 'velmora_host answered without probed', {}),
        'probed-list': (answer(probed=[]), 'failed', 'probed is a list', {}),
        'records-dict': (answer(devices=[device('HDD', records={'SerialNumber': {'a': 1}})]),
                         'failed', 'records.SerialNumber is an object', {}),
        'devices-dict': (answer(probed={'devices': {'HDD': 1}}), 'failed', 'probed.devices is not a list', {}),
        'device-string': (answer(probed={'devices': ['HDD']}), 'failed', 'probed.devices[0] is a string', {}),
        'stability-odd': (answer(devices=[device('HDD', stability='=1')]), 'failed', 'stability is none of', {}),
        'many-devices': (answer(devices=[device('D%d' % i) for i in range(65)]), 'failed', 'at most 64', {}),
        'deep': (answer(probed={'devices': [], 'x': [[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]}),
                 'failed', 'nested too deeply', {}),
        'megabytes-of-message': ({'failed': True, 'msg': 'm' * (4 * MIB), 'rc': 'x'}, 'failed',
                                 'rc is a string', {}),
        'long-message': ({'failed': True, 'msg': 'm' * (4 * MIB)}, 'failed', 'Inspect the host: mmm', {}),
        'facts': (answer(ansible_facts=STEER), 'failed', 'holds ansible_facts', {}),
        # (Ansible leaves add_host out of what a module hands its action, and the
        # action passes on only what it keeps: no host is added)
        'add-host': (answer(add_host={'host_name': 'planted', 'groups': ['linux']}), 'ok', '', {}),
        'extra-keys': (answer(velmora_result=FORGED, invocation={'module_args': {}}, stdout_lines=['x']),
                       'ok', '', {}),
        '=1+2': (answer('+SUM(1)', devices=[device('HDD', source='-2+3'), device('CPU', source='@A1')]), 'ok', '',
                 {'host': '\'=1+2', 'computer_name': "'+SUM(1)", 'hdd_source': "'-2+3", 'cpu_source': "'@A1"}),
        # time: a host that never answers fails alone, past the limit; a
        # slow one within it is reported
        'never-answers': (Plan(answer(), sleep=3600), 'failed', 'Inspect the host: timed out after %d s' % TIMEOUT,
                          {}),
        'answers-slowly': (Plan(answer('answers-slowly'), sleep=2), 'ok', '', {'computer_name': 'answers-slowly'}),
        # a fact cache primed by a hostile setup answer: the controller's
        # paths stay its own, and the host is refused with why
        'cached-paths': (Plan(answer(), facts=STEER), 'failed',
                         'the host\'s facts hold velmora_controller, velmora_deb, velmora_fleet_dir, velmora_msi, '
                         'velmora_packages, velmora_remote_file, velmora_result', {}),
        'cached-ansible-names': (Plan(answer(), facts=STEER_ANSIBLE), 'failed',
                                 'the host\'s facts hold ansible_pipelining, renew', {}),
        'cached-redirect': (Plan(Installing('deb-amd64'), facts={'velmora_packages': {'deb-amd64': SECRET}}),
                            'failed', 'the host\'s facts hold velmora_packages', {}),
        # (the Windows play's first task is the same gate)
        'windows-cached': (Plan(answer(), facts=STEER, group='windows'), 'failed',
                           'Gather facts: the host\'s facts hold velmora_controller', {}),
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
        # (the host's own variables name another file: the controller's is sent)
        'host-vars-redirect': (Installing('deb-amd64', sent='deb-amd64',
                                          host_vars={'velmora_deb': SECRET, 'velmora_packages': {'deb-amd64': SECRET},
                                                     'velmora_fleet_dir': ELSEWHERE}), 'ok', '', {}),
        'kind-traversal': (Installing('../../etc/shadow'), 'failed',
                           'package_kind is none of deb-amd64, deb-arm64', {}),
        'kind-unknown': (Installing('deb-i386'), 'failed', 'package_kind is none of', {}),
        'kind-case': (Installing('DEB-AMD64'), 'failed', 'package_kind is none of', {}),
        'kind-newline': (Installing('deb-amd64\n'), 'failed', 'package_kind is none of', {}),
        'kind-list': (Installing(['deb-amd64']), 'failed', 'package_kind is a list, not a string', {}),
        'kind-number': (Installing(1), 'failed', 'package_kind is a whole number, not a string', {}),
        'kind-missing': (Installing(MISSING), 'failed', 'package_kind is missing, not a string', {}),
        'kind-long': (Installing('deb-amd64' * 10000), 'failed',
                      'package_kind is 16384 characters long, more than 16', {}),
        'kind-template': (Installing(PIPE % 'kind'), 'failed', 'characters long, more than 16', {}),
        # (a kind whose file the controller does not have)
        'kind-file-missing': (Installing('rpm-aarch64'), 'failed',
                              'the package for rpm-aarch64 hosts is missing on the controller: ' + ELSEWHERE
                              + '/none-1.1.0-1.aarch64.rpm', {}),
        # (sent its package, the host must answer with an inspection)
        'asks-again': (Installing('deb-amd64', sent='deb-amd64', then=Installing('deb-amd64').first),
                       'failed', 'the host asked for the package again once it was sent', {}),
    }


# The controller's packages in the play's run (the role's velmora_packages,
# through the variables it is made of; rpm-aarch64's file is missing).
PACKAGES = {'deb-amd64': ('velmora_deb', 'velmora-inspector_1.1.0_amd64.deb'),
            'deb-arm64': ('velmora_deb_arm64', 'velmora-inspector_1.1.0_arm64.deb'),
            'rpm-x86_64': ('velmora_rpm_x86_64', 'velmora-inspector-1.1.0-1.x86_64.rpm')}
DEB_MAGIC = b'!<arch>\ndebian-binary   '
RPM_MAGIC = b'\xed\xab\xee\xdb\x03\x00'
MSI_MAGIC = b'\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1'

# The controller's own files, as its snapshot checks them: (name, what it
# is, the ending and first bytes it must have) -> '' where it is taken (as
# the path it resolves to, 'a.deb' for the link), or the reason.
FILES_CHECKED = [
    ('a.deb', DEB_MAGIC + b'rest', '.deb', 'deb', ''),
    ('plain.deb', b'just text', '.deb', 'deb', 'is not a .deb package'),
    ('short.deb', b'!<', '.deb', 'deb', 'is not a .deb package'),
    ('missing.rpm', None, '.rpm', 'rpm', 'is missing on the controller'),
    ('d.deb', DEB_MAGIC, '.rpm', 'rpm', 'is not a .rpm file'),
    ('r.rpm', RPM_MAGIC + b'rest', '.rpm', 'rpm', ''),
    ('dir.deb', 'dir', '.deb', 'deb', 'is not a regular file'),
    # (a FIFO would block an open that waits for a writer)
    ('fifo.deb', 'fifo', '.deb', 'deb', 'is not a regular file'),
    ('link.deb', 'link:a.deb', '.deb', 'deb', ''),
    ('shadow.deb', 'link:/etc/passwd', '.deb', 'deb', 'is not a .deb package'),
    ('p.msi', MSI_MAGIC + b'rest', '.msi', 'msi', ''),
    ('q.msi', DEB_MAGIC, '.msi', 'msi', 'is not a .msi package'),
]

# The velmora_package filter over a snapshot of the controller's packages (rpm-x86_64
# and rpm-aarch64 have none, each with why): the package kind a host
# answers with -> the kind whose file it is sent, or the reason (for a
# malformed answer, all of it: it never repeats the host's text).
NONE_OF = 'package_kind is none of deb-amd64, deb-arm64, rpm-x86_64, rpm-aarch64'
SNAPSHOT = {'deb-amd64': {'path': '/c/a.deb', 'why': ''}, 'deb-arm64': {'path': '/c/b.deb', 'why': ''},
            'rpm-x86_64': {'path': '', 'why': 'the package for rpm-x86_64 hosts is missing on the controller: /c/m'},
            'rpm-aarch64': {'path': '', 'why': ''}, 'tarball': {'path': '/c/e.tar.gz', 'why': ''}}
CHOICES = [
    ('deb-amd64', 'deb-amd64'),
    ('deb-arm64', 'deb-arm64'),
    ('rpm-x86_64', 'the package for rpm-x86_64 hosts is missing on the controller: /c/m'),
    ('rpm-aarch64', 'no package is set for rpm-aarch64 hosts (velmora_packages)'),
    # (a key of the controller's packages is not a kind a host may ask for)
    ('tarball', NONE_OF),
    (MISSING, 'package_kind is missing, not a string'),
    (None, 'package_kind is missing, not a string'),
    (True, 'package_kind is a boolean, not a string'),
    (64, 'package_kind is a whole number, not a string'),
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
    checked_file = plugin('velmora_controller').checked_file
    folder = os.path.join(tmp, 'choice')
    os.makedirs(folder)
    for name, content, ending, what, why in FILES_CHECKED:
        path = os.path.join(folder, name)
        if content == 'dir':
            os.mkdir(path)
        elif content == 'fifo':
            os.mkfifo(path)
        elif isinstance(content, str) and content.startswith('link:'):
            os.symlink(content[5:], path)
        elif content is not None:
            with open(path, 'wb') as f:
                f.write(content)
    magic = {'deb': DEB_MAGIC[:21], 'rpm': RPM_MAGIC[:4], 'msi': MSI_MAGIC}
    for name, content, ending, what, why in FILES_CHECKED:
        got = checked_file(os.path.join(folder, name), ending, magic[what], 'package')
        want = os.path.realpath(os.path.join(folder, 'a.deb' if name == 'link.deb' else name))
        expect(got == (want, '') if not why else got[0] == '' and why in got[1] and name in got[1],
               'the controller\'s check of %s is %r' % (name, got))
    choose = shared('packages').package
    for kind, want in CHOICES:
        ran = {'install_needed': True} if kind is MISSING else {'install_needed': True, 'package_kind': kind}
        got = choose(ran, SNAPSHOT)
        case = 'velmora_package(%.40r)' % (kind,)
        if want in SNAPSHOT:
            expect(got == {'kind': want, 'path': SNAPSHOT[want]['path'], 'why': ''}, '%s is %r' % (case, got))
        elif want.startswith('package_kind'):
            expect(got == {'kind': '', 'path': '', 'why': 'the host\'s result is malformed: ' + want},
                   '%s is %r' % (case, got))
        else:
            expect(got == {'kind': '', 'path': '', 'why': want}, '%s is %r' % (case, got))
    for packages in (None, {}, {'deb-amd64': ''}, {'deb-amd64': {'path': ['a.deb']}}):
        got = choose({'package_kind': 'deb-amd64'}, packages)
        expect(got.get('path') == '' and 'no package is set for deb-amd64' in got.get('why', ''),
               'velmora_package over %r is %r' % (packages, got))


# unsafe_name on what no inventory can hold: '' means safe.
NAMES = {'': 'no name', None: 'no name', 'web-01': '', 'n' * 200: '', 'é' * 100: '', 'é' * 101: '202 bytes',
         'x\ud800': 'not UTF-8', '...': '', '-dash': '', 'a\\b': ''}


# What a Windows host's --probe --json prints: (the output, in the reason
# ('' where the host is inspected), its machine's kind)
def windows_outputs():
    probed = json.dumps(on_vm(machine())['probed'])
    return {
        'good': (probed, '', 'virtual'),
        'without machine': (json.dumps(answer()['probed']), '', 'unknown'),
        'Windows line ends': (probed.replace(', ', ',\r\n') + '\r\n', '', 'virtual'),
        'not JSON': ('velmora-inspector: no such file', 'the output of --probe --json is not JSON', None),
        'empty': ('', 'the output of --probe --json is not JSON', None),
        'missing': (None, 'the output of --probe --json is missing, not a string', None),
        'an object': ({'devices': []}, 'the output of --probe --json is an object, not a string', None),
        'megabytes': (json.dumps({'devices': [], 'x': 'x' * MIB}), 'characters long, more than 1048576', None),
        'deep': ('[' * 18 + ']' * 18, 'the output of --probe --json is nested too deeply', None),
        'deeper than Python': ('[' * 200000, 'the output of --probe --json is nested too deeply', None),
        'a huge number': ('1' * 5000, 'the output of --probe --json is not JSON', None),
        'NaN': ('{"devices": [], "x": NaN}', 'NaN is not a JSON value', None),
        'kind outside the set': (json.dumps(on_vm(machine(kind='hypervisor'))['probed']),
                                 'probed.machine.kind is none of', None),
        '10000 sources': (json.dumps(on_vm(machine(sources=[{'source': 'CPUID', 'detail': 'x'}] * 10000))['probed']),
                          'probed.machine.sources has 10000 entries, more than 16', None),
        'a list for probed': ('[]', 'probed is a list, not an object', None),
    }


# What ansible.windows.setup answers -> the facts kept (None: refused, in
# the reason); every other fact is dropped, none becomes a variable.
WINDOWS_FACTS = [
    ({'ansible_fqdn': 'pc.example', 'ansible_os_name': 'Windows 11', 'ansible_os_product_id': '0042',
      'ansible_env': {'ProgramFiles': 'C:\\PF', 'ProgramFiles(x86)': 'C:\\PF86', 'PATH': 'x'}},
     {'fqdn': 'pc.example', 'os_name': 'Windows 11', 'os_product_id': '0042', 'program_files': 'C:\\PF',
      'program_files_x86': 'C:\\PF86'}),
    (dict(STEER, ansible_fqdn='pc'), {'fqdn': 'pc'}),
    ({'ansible_fqdn': HOSTILE_TEXT}, {'fqdn': 'x\\x1B[2J\\u009B\\u202E\\u2066y\\nline2'}),
    ({'ansible_fqdn': 'x' * 300}, 'ansible_fqdn is 300 characters long'),
    ({'ansible_os_name': ['Windows']}, 'ansible_os_name is a list, not a string'),
    ({'ansible_env': 'x'}, {}),
]


def check_windows(expect):
    """The Windows play parses what the host printed with json_output,
    fails the host where malformed says why, and keeps of its
    facts only what it reads."""
    windows, answer = shared('windows'), shared('answer')
    for name, (out, why, kind) in windows_outputs().items():
        try:
            ran = {'probed': windows.json_output(out, '--probe --json'),
                   'shown': {'name': 'w', 'description': '', 'hardware_bytes': 96}, 'size': 300}
            got = answer.malformed(ran)
        except ValueError as e:
            got = str(e)
        expect(got == '' if not why else why in got, 'Windows, %s: %.200r' % (name, got))
        if not why:
            expect(answer.host_row('w', ran)['machine']['kind'] == kind, 'Windows, %s: %.300r' % (name, ran))
    keep = windows.windows_facts
    for facts, want in WINDOWS_FACTS:
        try:
            got = keep({'ansible_facts': facts})
        except ValueError as e:
            got = str(e)
        expect(got == want if isinstance(want, dict) else want in got, 'Windows facts %.80r: %.200r' % (facts, got))


# Every task of the role that reaches a host runs through the one gate
# (velmora_pipelined_command), but the MSI's copy; the rest run on the
# controller. Nothing fetches or slurps a host's file past it.
CONTROLLER_ACTIONS = {'velmora.inspector.velmora_pipelined_command', 'velmora.inspector.velmora_controller',
                      'velmora.inspector.velmora_report', 'ansible.builtin.set_fact',
                      'ansible.builtin.fail', 'ansible.builtin.debug', 'ansible.builtin.include_tasks',
                      'ansible.builtin.import_role', 'ansible.builtin.include_role', 'ansible.windows.win_copy'}


def check_one_gate(expect):
    import yaml
    paths = [os.path.join(ROLE, 'tasks', n) for n in sorted(os.listdir(os.path.join(ROLE, 'tasks')))]
    paths.append(PLAYBOOK)
    keywords = {'name', 'vars', 'no_log', 'timeout', 'register', 'when', 'changed_when', 'failed_when', 'loop',
                'loop_control', 'delegate_to', 'delegate_facts', 'run_once', 'block', 'rescue', 'always',
                'hosts', 'gather_facts', 'tasks'}

    def tasks(items):
        for t in items or []:
            yield t
            for part in ('block', 'rescue', 'always', 'tasks'):
                yield from tasks(t.get(part))

    for path in paths:
        with open(path) as f:
            for task in tasks(yaml.safe_load(f)):
                actions = set(task) - keywords
                expect(not actions or actions <= CONTROLLER_ACTIONS,
                       '%s: %r reaches a host past the gate' % (os.path.basename(path), sorted(actions)))


def plugin(name):
    """The collection's action plugin name, imported as Ansible imports it."""
    return importlib.import_module('ansible_collections.velmora.inspector.plugins.action.' + name)


def shared(name):
    """One of the collection's module_utils, which its plugins import."""
    return importlib.import_module('ansible_collections.velmora.inspector.plugins.module_utils.' + name)


def check_names(expect):
    unsafe = shared('names').unsafe_name
    for name, why in NAMES.items():
        got = unsafe(name)
        expect(got == '' if not why else why in got, 'unsafe_name(%.20r) is %r' % (name, got))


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


def main_pid_peak(pid, peaks):
    """Samples the ansible-playbook process's resident memory until it
    ends: peaks gets its first reading and its high-water mark, in bytes."""
    while True:
        try:
            with open('/proc/%d/status' % pid) as f:
                fields = dict(line.split(':', 1) for line in f if ':' in line)
        except OSError:
            return
        if 'VmHWM' not in fields:
            return
        peaks.setdefault('first', int(fields['VmRSS'].split()[0]) * 1024)
        peaks['peak'] = int(fields['VmHWM'].split()[0]) * 1024
        time.sleep(0.05)


def run(tmp, expect, the_cases, cached):
    """One run of collect.yml over the_cases; with cached, a jsonfile fact
    cache that a run of another playbook primed with what the hosts'
    setup answered, before it. (Ansible's jsonfile cache cannot hold hosts
    whose names are no file names, so those run without it.)"""
    os.makedirs(tmp)
    fleet, elsewhere = os.path.join(tmp, 'fleet'), os.path.join(tmp, 'elsewhere')
    received, secret = os.path.join(tmp, 'received'), os.path.join(tmp, 'secret', 'private.deb')
    hosts = {'linux': {}, 'windows': {}}
    primed = []
    for folder in ('plans', 'packages', 'received', 'secret', 'pids'):
        os.makedirs(os.path.join(tmp, folder))
    with open(secret, 'wb') as f:
        f.write(DEB_MAGIC + b'CONTROLLER PRIVATE DATA')
    package_vars = {'velmora_rpm_aarch64': os.path.join(elsewhere, 'none-1.1.0-1.aarch64.rpm')}
    for kind, (var, name) in PACKAGES.items():
        package_vars[var] = os.path.join(tmp, 'packages', name)
        with open(package_vars[var], 'wb') as f:
            f.write((DEB_MAGIC if name.endswith('.deb') else RPM_MAGIC) + b'the ' + kind.encode() + b' package \x00\xff')

    def placed(text):
        return text.replace(ELSEWHERE, elsewhere).replace(SECRET, secret)

    for i, (host, case) in enumerate(the_cases.items()):
        plan = os.path.join(tmp, 'plans', '%d.json' % i)
        given = case[0] if isinstance(case[0], Plan) else Plan(case[0])
        told = given.ran
        if isinstance(told, Installing):
            told = {'answer': told.first, 'installing': told.then, 'received': os.path.join(received, '%d' % i)}
        else:
            told = {'answer': told}
        if given.sleep is not None:
            told.update(sleep=given.sleep, pidfile=os.path.join(tmp, 'pids', '%d' % i))
        if given.junk is not None:
            told['junk'] = given.junk
        if given.raw is not None:
            told['raw'] = given.raw
        if given.facts is not None:
            told['facts'] = given.facts
            primed.append(host)
        with open(plan, 'w', encoding='utf-8') as f:
            f.write(placed(json.dumps(told)))
        # (one path: Ansible runs the interpreter's first word alone)
        with open(plan + '.sh', 'w') as f:
            f.write('#!/bin/sh\nexec %s %s %s "$@"\n' % (
                sys.executable, os.path.join(ROOT, 'tests', 'deploy', 'standin_python.py'), plan))
        os.chmod(plan + '.sh', 0o755)
        # (velmora_host's shebang is python3, so Ansible reads ansible_python3_interpreter)
        hosts[given.group][host] = {'ansible_connection': 'local', 'ansible_python_interpreter': plan + '.sh',
                                    'ansible_python3_interpreter': plan + '.sh'}
        if isinstance(given.ran, Installing):
            hosts[given.group][host].update(json.loads(placed(json.dumps(given.ran.host_vars))))
        if '/' not in host and '\x00' not in host and host not in ('.', '..') and len(host) < 200:
            os.makedirs(os.path.join(tmp, 'hosts', host))
    inventory = os.path.join(tmp, 'inventory.yml')
    with open(inventory, 'w', encoding='utf-8') as f:
        # (the controller's own variables: localhost reads all's too)
        json.dump({'all': {'vars': {'velmora_fleet_dir': fleet, 'velmora_controller_program': FILES.program,
                                    'velmora_host_timeout': TIMEOUT, **package_vars},
                           'children': {group: {'hosts': members, 'vars': {
                               'velmora_seal_key': KEY,
                               'velmora_remote_dir': os.path.join(tmp, 'hosts', '{{ inventory_hostname }}')}}
                               for group, members in hosts.items()}}}, f)
    cache = os.path.join(tmp, 'fact-cache')
    env = dict(os.environ,
               ANSIBLE_LOCAL_TEMP=os.path.join(tmp, 'ansible-local'), ANSIBLE_HOME=os.path.join(tmp, 'ansible-home'),
               ANSIBLE_REMOTE_TEMP=os.path.join(tmp, 'ansible-remote'), ANSIBLE_CONFIG=os.path.join(tmp, 'none.cfg'),
               ANSIBLE_FORKS='4', ANSIBLE_NOCOLOR='1', ANSIBLE_LOCALHOST_WARNING='false',
               ANSIBLE_RETRY_FILES_ENABLED='false')
    if cached:
        env.update(ANSIBLE_CACHE_PLUGIN='jsonfile', ANSIBLE_CACHE_PLUGIN_CONNECTION=cache,
                   ANSIBLE_CACHE_PLUGIN_TIMEOUT='86400')
        # An earlier run of another playbook that gathers facts fills the
        # cache with what the hosts answered.
        gather = os.path.join(tmp, 'gather.yml')
        with open(gather, 'w') as f:
            f.write('- hosts: all\n  gather_facts: true\n  tasks: []\n')
        done = subprocess.run(['ansible-playbook', '-i', inventory, gather, '--limit', ','.join(primed)], env=env,
                              capture_output=True, text=True, errors='replace', timeout=300, check=False)
        expect(done.returncode == 0 and len(os.listdir(cache)) == len(primed),
               'the fact cache was not primed (%d): %s' % (done.returncode, done.stdout[-2000:]))
    skip = {fleet, received, cache, os.path.join(tmp, 'ansible-local'), os.path.join(tmp, 'ansible-home'),
            os.path.join(tmp, 'ansible-remote'), os.path.join(tmp, 'pids')}
    before = tree(tmp, skip)
    peaks = {}
    started = time.monotonic()
    playbook = subprocess.Popen(['ansible-playbook', '-i', inventory, PLAYBOOK],
                                env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    sampler = threading.Thread(target=main_pid_peak, args=(playbook.pid, peaks))
    sampler.start()
    try:
        raw, _ = playbook.communicate(timeout=480)
    finally:
        playbook.kill()
        sampler.join()
        for pidfile in os.listdir(os.path.join(tmp, 'pids')):
            try:
                os.kill(int(open(os.path.join(tmp, 'pids', pidfile)).read()), signal.SIGKILL)
            except (OSError, ValueError):
                pass
    took = time.monotonic() - started
    out = raw.decode('utf-8', 'replace')
    expect(playbook.returncode == 0, 'ansible-playbook exited with %d' % playbook.returncode)
    # The silent host held its own fork for the time limit, not the run.
    expect(took < 300, 'the run took %.0f s, with a host that never answers' % took)
    grown = peaks.get('peak', 0) - peaks.get('first', 0)
    expect(0 < peaks.get('peak', 0), 'the main process was not measured')
    # (Ansible itself prints the inventory's names, which are the
    # operator's, not a host's text)
    shown = out
    for host in the_cases:
        shown = shown.replace(host, '')
    print('host result test: a run of %d hosts%s took %.0f s; the main process grew by %.1f MiB'
          % (len(the_cases), ' (a primed fact cache)' if cached else '', took, grown / MIB))
    found = INVISIBLE.findall(shown)
    expect(not found, 'the terminal shows a host\'s raw %r' % sorted(set(found)))
    expect(tree(tmp, skip) == before, 'files outside the fleet folder changed: %r'
           % sorted(set(tree(tmp, skip).items()) ^ set(before.items()))[:10])
    expect(not os.path.exists(elsewhere), 'a host made %s' % elsewhere)
    # Exactly the controller's package of the kind asked for, or nothing.
    for i, (host, case) in enumerate(the_cases.items()):
        ran = case[0].ran if isinstance(case[0], Plan) else case[0]
        sent = ran.sent if isinstance(ran, Installing) else None
        got = os.path.join(received, '%d' % i)
        if sent is None:
            expect(not os.path.exists(got), '%.30r was sent a package' % host)
            continue
        with open(package_vars[PACKAGES[sent][0]], 'rb') as f:
            want = f.read()
        have = open(got, 'rb').read() if os.path.exists(got) else None
        expect(have == want, '%.30r was sent %.60r, not the %s package' % (host, have, sent))
    safe = sorted(h + '.si' for h, case in the_cases.items() if case[1] == 'ok')
    listed = sorted(os.listdir(fleet)) if os.path.isdir(fleet) else []
    expect(listed == sorted(safe + ['fleet-report.csv', 'fleet-report.json']),
           'the fleet folder holds %r' % listed)
    try:
        with open(os.path.join(fleet, 'fleet-report.json'), encoding='utf-8') as f:
            text = f.read()
            report = json.loads(text)
        with open(os.path.join(fleet, 'fleet-report.csv'), encoding='utf-8', newline='') as f:
            csv_text = f.read()
            lines = list(csv.DictReader(io.StringIO(csv_text)))
    except OSError as e:
        expect(False, 'no report: %s' % e)
        return out
    for name, written in (('JSON', text), ('CSV', csv_text)):
        found = INVISIBLE.findall(written)
        expect(not found, 'the %s report holds a host\'s raw %r' % (name, sorted(set(found))))
    # (a name is shown as one line, as every text of the run)
    clean = shared('text').clean_text
    rows = {r['host']: r for r in report['hosts']}
    cells = {l['host']: l for l in lines}
    wanted = {clean(h) for h in the_cases}
    expect(set(rows) == wanted, 'the JSON reports %r' % sorted(set(rows) ^ wanted))
    expect(len(lines) == len(the_cases), 'the CSV has %d rows, not %d' % (len(lines), len(the_cases)))
    for host, (_, status, why, want_cells) in the_cases.items():
        why = placed(why)
        # (a computer name is the file's, made before the case's folders were)
        want_cells = {k: v if k == 'computer_name' else placed(v) for k, v in want_cells.items()}
        row = rows.get(clean(host), {})
        reason = str(row.get('reason'))
        expect(row.get('status') == status and why in reason and len(reason) <= 2100 and '\n' not in reason,
               '%.30r: %s, %.300r' % (host, row.get('status'), reason))
        if status == 'ok':
            # (the size and the Hardware block are the bytes', as the
            # controller's own program read them)
            path = os.path.join(fleet, host + '.si')
            size = os.path.getsize(path) if os.path.exists(path) else None
            expect(row.get('file') == host + '.si' and row.get('size') == size and row.get('hardware_bytes', 0) > 0,
                   '%.30r: file %r, size %r of %r' % (host, row.get('file'), row.get('size'), size))
        line = cells.get("'" + host if host.startswith(('=', '+', '-', '@', '\t', '\r')) else clean(host))
        expect(line is not None, '%.30r: no CSV line' % host)
        for column, value in want_cells.items():
            expect(line and line[column] == value, '%.30r: CSV %s is %r, not %r'
                   % (host, column, line and line[column], value))
        for column, value in (line or {}).items():
            expect(not value.startswith(('=', '+', '-', '@', '\t', '\r')), '%.30r: CSV %s is %r' % (host, column, value))
    # The JSON keeps what the file holds, cleaned of what UTF-8 cannot hold.
    for host, field, want in (('=1+2', 'computer_name', '+SUM(1)'), ('shown-forged', 'computer_name', 'shown-forged'),
                              ('surrogates', 'devices', [{'Serial\ufffd': 'F\ufffd'}])):
        if host in the_cases:
            got = rows.get(host, {}).get(field)
            if field == 'devices':
                got = [d.get('records') for d in got or []][:1]
            expect(got == want, 'JSON %s of %s is %.200r' % (field, host, got))
    if 'large-file-0' in rows:
        described = rows['large-file-0'].get('description', '')
        expect(len(described) == 4096 and described.endswith('d\u2026'), 'the large file\'s description is %d long'
               % len(described))
    expect('web-01-the-good-one' not in json.dumps(report) and 'planted' not in rows, 'a forged row')
    return out, grown


def main():
    if not shutil.which('ansible-playbook'):
        print('host result test skipped: ansible-playbook is missing (scripts/deps.sh installs it)')
        return 77
    if len(sys.argv) != 2:
        print('usage: host_result_test.py PROGRAM', file=sys.stderr)
        return 2
    # The collection's plugins are loaded here too: in the Python Ansible runs on.
    if importlib.util.find_spec('ansible') is None:
        with open(shutil.which('ansible-playbook'), 'rb') as f:
            interpreter = f.readline()[2:].decode().split()
        if interpreter and os.path.realpath(interpreter[0]) != os.path.realpath(sys.executable):
            os.execv(interpreter[0], interpreter + [os.path.abspath(__file__)] + sys.argv[1:])
    # The collection's plugins are imported as Ansible imports them: through
    # its collection loader, which finds the collection in COLLECTIONS.
    os.environ['ANSIBLE_COLLECTIONS_PATH'] = COLLECTIONS
    importlib.import_module('ansible.plugins.loader')
    global FILES
    failures = []

    def expect(cond, what):
        if not cond:
            failures.append(what)

    tmp = tempfile.mkdtemp(prefix='velmora-host-result.')
    out = ''
    try:
        os.makedirs(os.path.join(tmp, 'made'))
        FILES = Files(os.path.realpath(sys.argv[1]), os.path.join(tmp, 'made'))
        check_names(expect)
        check_windows(expect)
        check_one_gate(expect)
        check_package_choice(tmp, expect)
        every = cases()
        primed = {h: c for h, c in every.items() if isinstance(c[0], Plan) and c[0].facts is not None}
        # (beside good hosts, and one that is sent its package)
        out, small = run(os.path.join(tmp, 'cached'), expect,
                         dict(primed, **{h: every[h] for h in ('good', 'kvm', 'takes-deb-arm64', 'never-answers')}),
                         True)
        more, grown = run(os.path.join(tmp, 'run'), expect, {h: c for h, c in every.items() if h not in primed},
                          False)
        out += more
        # No host's answer (the large files', the junk's, up to the cap's
        # worth in base64) went through the main process: it grows by less
        # than twice the cap over a run of a few small hosts.
        expect(grown < small + 2 * FILE_LIMIT, 'the main process grew by %.1f MiB, against %.1f MiB of a small run'
               % (grown / MIB, small / MIB))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    if failures:
        print(out[-6000:])
        print('FAIL:\n    ' + '\n    '.join(failures))
        return 1
    print('host result test: %d hosts, %d names, %d package files, %d package choices, %d Windows outputs and '
          '%d Windows facts as expected' % (len(cases()), len(NAMES), len(FILES_CHECKED), len(CHOICES),
                                             len(windows_outputs()), len(WINDOWS_FACTS)))
    return 0


if __name__ == '__main__':
    sys.exit(main())
