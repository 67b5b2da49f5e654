#!/usr/bin/python3
"""Which package a Linux host takes, decided on the host by velmora_host:
a table of hosts (package managers present, os-release, uname machine)
against the kind each must ask for, or why it takes none; what counts as a
package manager present on the PATH; and the module run in this process
over stand-in tools (rpm, dpkg-query, the inspector) for what follows from
the choice: the version asked of the family's own database, the kind
returned, an RPM installed with rpm -U from the private folder, and the
hosts that fail, naming why.

    tests/deploy/host_package_test.py   (exit 77 = skipped: no Ansible)
"""
import base64
import contextlib
import importlib.util
import io
import json
import os
import shutil
import stat
import sys
import tempfile
import time

# (no __pycache__ beside the role's module)
sys.dont_write_bytecode = True
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
MODULE = os.path.join(ROOT, 'deploy', 'ansible', 'plugins', 'modules', 'velmora_host.py')
KINDS = ('deb-amd64', 'deb-arm64', 'rpm-x86_64', 'rpm-aarch64')

DEBIAN = {'ID': 'debian', 'VERSION_ID': '12'}
UBUNTU = {'ID': 'ubuntu', 'ID_LIKE': 'debian'}
FEDORA = {'ID': 'fedora'}
ROCKY = {'ID': 'rocky', 'ID_LIKE': 'rhel centos fedora'}
NONE = {}

# (package managers on the PATH, os-release, uname machine): the kind, or
# what the reason for taking none holds
TABLE = [
    ('dpkg apt', DEBIAN, 'x86_64', 'deb-amd64'),
    ('dpkg apt', DEBIAN, 'aarch64', 'deb-arm64'),
    ('dpkg apt', NONE, 'amd64', 'deb-amd64'),
    ('dpkg apt', NONE, 'arm64', 'deb-arm64'),
    ('rpm dnf', FEDORA, 'x86_64', 'rpm-x86_64'),
    ('rpm yum', ROCKY, 'aarch64', 'rpm-aarch64'),
    ('rpm zypper', {'ID': 'opensuse-leap', 'ID_LIKE': 'suse opensuse'}, 'x86_64', 'rpm-x86_64'),
    ('rpm microdnf', NONE, 'arm64', 'rpm-aarch64'),
    # Debian packages rpm (to build RPMs), dnf and zypper: still a Debian host
    ('dpkg apt rpm', DEBIAN, 'x86_64', 'deb-amd64'),
    ('dpkg apt rpm', NONE, 'aarch64', 'deb-arm64'),
    ('dpkg apt rpm dnf zypper', DEBIAN, 'x86_64', 'deb-amd64'),
    ('dpkg apt rpm yum', UBUNTU, 'aarch64', 'deb-arm64'),
    ('dpkg apt rpm dnf', ROCKY, 'x86_64', 'rpm-x86_64'),
    ('dpkg rpm dnf', NONE, 'x86_64', 'rpm-x86_64'),
    ('dpkg apt rpm dnf', NONE, 'x86_64', 'does not tell which is the system\'s own'),
    ('dpkg apt rpm dnf', {'ID': 'arch'}, 'x86_64', 'does not tell'),
    ('dpkg apt rpm dnf', {'ID': 'odd', 'ID_LIKE': 'debian fedora'}, 'x86_64', 'does not tell'),
    # a pair only installs together
    ('', DEBIAN, 'x86_64', 'no package manager the play installs with'),
    ('rpm', FEDORA, 'x86_64', 'found: rpm'),
    ('dpkg', DEBIAN, 'x86_64', 'found: dpkg'),
    ('apt', DEBIAN, 'x86_64', 'found: apt'),
    ('dnf zypper', FEDORA, 'x86_64', 'found: dnf, zypper'),
    # machines no package is made for
    ('dpkg apt', DEBIAN, 'ppc64le', 'no package is made for this machine, ppc64le'),
    ('rpm dnf', FEDORA, 'i686', 'no package is made for this machine, i686'),
    ('dpkg apt', DEBIAN, 'armv7l', 'no package is made for this machine, armv7l'),
    ('dpkg apt', DEBIAN, 'armv8l', 'armv8l'),
    ('rpm zypper', NONE, 's390x', 's390x'),
    ('dpkg apt', DEBIAN, 'X86_64', 'X86_64'),
    ('dpkg apt', DEBIAN, '', 'unnamed'),
    # no package manager and no package for the machine: the first is said
    ('', NONE, 'ppc64le', 'no package manager'),
]


def load_module():
    spec = importlib.util.spec_from_file_location('velmora_host', MODULE)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def check_table(m, expect):
    for managers, release, machine, want in TABLE:
        family, kind, why = m.host_package(frozenset(managers.split()), release, machine)
        case = '%r, %r, %r' % (managers, release, machine)
        if want in KINDS:
            expect(kind == want and family == want[:3] and why == '', '%s: %r, %r, %r' % (case, family, kind, why))
        else:
            expect(kind is None and want in why, '%s: %r, %r, %r' % (case, family, kind, why))


def check_found(m, tmp, expect):
    """Only what the PATH runs counts: an executable file, or a link to one."""
    one, two = os.path.join(tmp, 'one'), os.path.join(tmp, 'two')
    os.makedirs(os.path.join(one, 'dnf'))
    os.makedirs(two)
    for path, mode in ((os.path.join(one, 'dpkg'), 0o755), (os.path.join(two, 'apt'), 0o755),
                       (os.path.join(one, 'rpm'), 0o644)):
        with open(path, 'w') as f:
            f.write('#!/bin/sh\n')
        os.chmod(path, mode)
    os.symlink(shutil.which('true'), os.path.join(two, 'zypper'))
    os.symlink(os.path.join(tmp, 'nowhere'), os.path.join(two, 'yum'))
    found = m.package_managers(os.pathsep.join((one, two)))
    expect(found == {'dpkg', 'apt', 'zypper'}, 'package_managers found %r' % sorted(found))


# Stand-ins for the host's tools, in one folder that is the whole PATH.
# Each writes what it was asked into STATE, and answers from there.
STUBS = {
    'rpm': r'''
case "$1" in
  -q) [ -s "$STATE/rpm-version" ] || { echo "package velmora-inspector is not installed"; exit 1; }
      cat "$STATE/rpm-version" ;;
  --eval) echo "$STATE/rpmdb" ;;
  -U) printf '%s\n' "$@" >"$STATE/rpm-args"
      for package; do :; done
      stat -c %a "$package" >"$STATE/rpm-mode"
      cp "$package" "$STATE/rpm-got"
      if [ -s "$STATE/rpm-refuses" ]; then cat "$STATE/rpm-refuses" >&2; exit 1; fi
      echo 1.1.0 >"$STATE/rpm-version" ;;
  *) printf '%s\n' "$@" >"$STATE/rpm-args"; exit 2 ;;
esac''',
    'dpkg-query': r'''
[ -s "$STATE/deb-version" ] || { echo "dpkg-query: no packages found matching velmora-inspector" >&2; exit 1; }
printf 'install ok installed %s' "$(cat "$STATE/deb-version")"''',
    'velmora-inspector': r'''
echo "$*" >>"$STATE/inspector-runs"
# (hangs, with a child of its own, where the flow says so)
if [ -f "$STATE/hang" ]; then sleep 300 & echo $! >"$STATE/child"; sleep 300; fi
case "$1" in
  --check) exit 1 ;;
  --name) while [ "$#" -gt 1 ]; do [ "$1" = --output ] && echo sealed >"$2"; shift; done ;;
  --show) echo '{"name": "h", "hardware_bytes": 96}' ;;
  --probe) echo '{"devices": []}' ;;
esac''',
    'dpkg': 'exit 2', 'apt': 'exit 2', 'dnf': 'exit 2', 'zypper': 'exit 2',
}

PACKAGE = b'\xed\xab\xee\xdb the rpm \x00\xff'

# name: (tools on the PATH, machine, files of STATE, whether the package
#        is sent; then what the answer holds, and what STATE must)
FLOWS = {
    'rpm host, nothing installed': (
        'rpm dnf', 'x86_64', {}, False,
        {'install_needed': True, 'package_kind': 'rpm-x86_64', 'installed_version': ''}, {'rpm-args': None}),
    'rpm host, an older version': (
        'rpm zypper', 'aarch64', {'rpm-version': '1.0.0\n'}, False,
        {'install_needed': True, 'package_kind': 'rpm-aarch64', 'installed_version': '1.0.0'}, {}),
    'rpm host, two versions': (
        'rpm dnf', 'x86_64', {'rpm-version': '1.0.0\n1.1.0\n'}, False,
        {'install_needed': True, 'installed_version': '1.0.0 1.1.0'}, {}),
    # (os-release names Debian: dpkg-query is asked, not rpm)
    'Debian host that has rpm and dnf': (
        'dpkg apt rpm dnf dpkg-query', 'x86_64', {'deb-version': '1.0.0', 'rpm-version': '1.1.0\n'}, False,
        {'install_needed': True, 'package_kind': 'deb-amd64', 'installed_version': '1.0.0'}, {}),
    'installed on a machine without a package': (
        'rpm dnf', 'ppc64le', {'rpm-version': '1.1.0\n'}, False,
        # (the file's bytes come back in the answer, for the controller to read)
        {'install_needed': False, 'made': True, 'size': 7, 'file_data': 'c2VhbGVkCg=='}, {}),
    'not installed on a machine without a package': (
        'dpkg apt dpkg-query', 'ppc64le', {}, False,
        {'failed': True, 'msg': 'velmora-inspector 1.1.0 is not installed, and no package is made for this '
                                'machine, ppc64le (only for x86_64 and aarch64)'}, {}),
    'no package manager': (
        'zypper', 'x86_64', {}, False,
        {'failed': True, 'msg': 'the host has no package manager the play installs with (dpkg with apt, or rpm '
                                'with dnf, yum, zypper, microdnf); found: zypper'}, {'host-dir': None}),
    'rpm host, installing': (
        'rpm dnf', 'x86_64', {}, True,
        {'installed': True, 'changed': True, 'made': True},
        {'rpm-args': '-U\n--replacepkgs\n@DIR@/velmora-inspector-install.rpm\n', 'rpm-mode': '600\n',
         'rpm-got': PACKAGE}),
    'rpm host, rpm refuses': (
        'rpm dnf', 'x86_64', {'rpm-refuses': 'package velmora-inspector-1.2.0-1.x86_64 (which is newer) '
                                            'is already installed'}, True,
        {'failed': True, 'msg': 'rpm -U of the package exited with 1: package velmora-inspector-1.2.0-1.x86_64 '
                                '(which is newer) is already installed'}, {'inspector-runs': None}),
    # (the module's runs may take a second, all together: its process
    # group, the child too, is killed)
    'an inspector that hangs': (
        'rpm dnf', 'x86_64', {'rpm-version': '1.1.0\n', 'hang': ''}, False,
        {'failed': True, 'msg': 'velmora-inspector --name timed out after 1 s; its processes were killed'}, {}),
}


def run_module(m, args):
    """velmora_host's answer to args, run in this process."""
    from ansible.module_utils import basic
    basic._ANSIBLE_ARGS = json.dumps({'ANSIBLE_MODULE_ARGS': dict(args, _ansible_no_log=True)}).encode()
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        try:
            m.main()
        except SystemExit:
            pass
    return json.loads(out.getvalue())


def alive(pidfile):
    """Whether the process whose pid is in pidfile is still there, a
    second on."""
    try:
        with open(pidfile) as f:
            pid = int(f.read())
    except (OSError, ValueError):
        return True
    for _ in range(20):
        # (killed, it may wait as a zombie for a parent that reaps no child)
        try:
            with open('/proc/%d/stat' % pid) as f:
                if f.read().rpartition(')')[2].split()[0] == 'Z':
                    return False
        except FileNotFoundError:
            return False
        time.sleep(0.05)
    return True


def check_flows(m, tmp, expect):
    saved = os.environ.get('PATH'), m.host_machine, m.os_release
    m.os_release = lambda: DEBIAN
    try:
        for i, (name, (tools, machine, files, send, want, after)) in enumerate(FLOWS.items()):
            state, bin_dir, host_dir = (os.path.join(tmp, 'flow%d' % i, d) for d in ('state', 'bin', 'host'))
            os.makedirs(os.path.join(state, 'rpmdb'))
            os.makedirs(bin_dir)
            for tool in tools.split() + ['velmora-inspector']:
                with open(os.path.join(bin_dir, tool), 'w') as f:
                    f.write('#!/bin/sh\nPATH=/usr/bin:/bin STATE=%s\n%s\n' % (state, STUBS[tool]))
                os.chmod(os.path.join(bin_dir, tool), 0o755)
            for f, content in files.items():
                with open(os.path.join(state, f), 'w') as out:
                    out.write(content)
            os.environ['PATH'] = bin_dir
            m.host_machine = lambda machine=machine: machine
            args = {'version': '1.1.0', 'dir': host_dir, 'file': os.path.join(host_dir, 'h.si'), 'name': 'h',
                    'description': 'd', 'seal_key': 'TryOnly12345678'}
            if send:
                args['package_data'] = base64.b64encode(PACKAGE).decode('ascii')
            if 'hang' in files:
                args['timeout'] = 1
            got = run_module(m, args)
            if 'hang' in files:
                expect(not alive(os.path.join(state, 'child')), '%s: the inspector\'s child lives on' % name)
            for key, value in want.items():
                expect(got.get(key) == value, '%s: %s is %r, not %r' % (name, key, got.get(key), value))
            if not want.get('failed'):
                expect('failed' not in got, '%s: failed: %s' % (name, got.get('msg')))
            if 'host-dir' not in after:
                info = os.stat(host_dir) if os.path.isdir(host_dir) else None
                expect(info and stat.S_IMODE(info.st_mode) == 0o700, '%s: the host\'s folder is not 0700' % name)
            for f, content in after.items():
                path = host_dir if f == 'host-dir' else os.path.join(state, f)
                if content is None:
                    expect(not os.path.exists(path), '%s: %s exists' % (name, path))
                    continue
                try:
                    with open(path, 'rb') as fh:
                        have = fh.read()
                except FileNotFoundError:
                    have = None
                if isinstance(content, str):
                    content = content.replace('@DIR@', host_dir).encode()
                expect(have == content, '%s: %s holds %r, not %r' % (name, f, have, content))
            if send:
                leftover = [f for f in os.listdir(host_dir) if 'install' in f] if os.path.isdir(host_dir) else []
                expect(not leftover, '%s: the package was left on the host: %r' % (name, leftover))
    finally:
        os.environ['PATH'], m.host_machine, m.os_release = saved


def ansible_python():
    """The Python that ansible-playbook runs on (its #! line), or None."""
    playbook = shutil.which('ansible-playbook')
    if not playbook:
        return None
    with open(playbook, 'rb') as f:
        line = f.readline().decode('utf-8', 'replace')
    words = line[2:].split() if line.startswith('#!') else []
    return words[0] if len(words) == 1 and os.path.isabs(words[0]) and os.access(words[0], os.X_OK) else None


def main():
    try:
        import ansible.module_utils.basic  # noqa: F401
    except ImportError:
        # (another Python than Ansible's comes first on the PATH)
        python = ansible_python()
        if python and os.path.realpath(python) != os.path.realpath(sys.executable):
            os.execv(python, [python, os.path.abspath(__file__)] + sys.argv[1:])
        print('host package test skipped: Ansible is missing (scripts/deps.sh installs it)')
        return 77
    m = load_module()
    failures = []

    def expect(cond, what):
        if not cond:
            failures.append(what)

    check_table(m, expect)
    tmp = tempfile.mkdtemp(prefix='velmora-host-package.')
    try:
        check_found(m, tmp, expect)
        check_flows(m, tmp, expect)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    if failures:
        print('FAIL:\n    ' + '\n    '.join(failures))
        return 1
    print('host package test: %d hosts chose as expected, and %d runs of the module did'
          % (len(TABLE), len(FLOWS)))
    return 0


if __name__ == '__main__':
    sys.exit(main())
