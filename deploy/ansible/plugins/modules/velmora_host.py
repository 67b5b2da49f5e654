#!/usr/bin/python3
# Everything the fleet play does on a Linux host, in one round trip: it
# compares the installed version, checks the host's file from an earlier
# run, makes a new one where that one no longer matches (or renew is set),
# and reads what the file holds and where the machine's identity comes from.
# Where the wanted version is not installed it says which package the host
# takes (package_kind), and the play sends that one.
#
# The seal key is one of the module's arguments, so it travels inside the
# module; run it only through velmora_pipelined_command, which refuses every
# host where Ansible would write the module to a file. The key reaches the
# inspector through its environment, never its command line.

DOCUMENTATION = r'''
module: velmora_host
short_description: Inspect a Linux host with velmora-inspector and describe its file
description:
  - Makes the folder of the file (0700). Without package_data, returns
    install_needed and package_kind (and does nothing else) when the
    installed velmora-inspector is not the wanted version; with it,
    installs the package first where needed.
  - The package is the host's own kind, from its package manager (dpkg
    with apt, or rpm with dnf, yum or zypper) and its machine: deb-amd64,
    deb-arm64, rpm-x86_64 or rpm-aarch64. A host that takes none fails.
  - Otherwise keeps the file where C(--check) still matches the machine,
    makes it anew where it does not, and returns C(--probe --json), the
    file's size and its bytes (file_data, in base64: the controller reads
    them itself).
  - Each run of the inspector ends within timeout seconds, all of them
    together; past that its process group is killed and the module fails.
options:
  version: {description: The version that must be installed., type: str, required: true}
  dir: {description: The folder of the file on the host (made 0700)., type: path, required: true}
  file: {description: The host's file., type: path, required: true}
  name: {description: The computer's name in the file., type: str, required: true}
  description:
    description: The computer's description; without it, the host's FQDN, system and machine ID.
    type: str
  renew: {description: Make the file anew even where it matches., type: bool, default: false}
  seal_key: {description: The deployment's seal key., type: str, required: true, no_log: true}
  timeout:
    description: Seconds that the inspector's runs may take, all together.
    type: int
    default: 240
  package_data:
    description:
      - The package of the host's kind, in base64, installed where the
        wanted version is not (a .deb with apt, an .rpm with rpm -U; it
        comes inside the module, so no copy costs a round trip of its own).
    type: str
'''

import base64
import binascii
import json
import os
import shutil
import signal
import socket
import stat
import subprocess
import time

from ansible.module_utils.basic import AnsibleModule

PROGRAM = 'velmora-inspector'

# The package managers looked for on the host. A system's own is the pair
# it installs with: dpkg with apt, or rpm with one of its front ends. rpm
# alone is no RPM system (Debian packages it, for building RPMs), nor is
# dpkg alone a Debian one.
DEB_TOOLS = ('dpkg', 'apt')
RPM_FRONT_ENDS = ('dnf', 'yum', 'zypper', 'microdnf')
MANAGERS = DEB_TOOLS + ('rpm',) + RPM_FRONT_ENDS
# Where a host has both pairs (Debian packages dnf and zypper too), the
# system's own is the one its /etc/os-release names (ID and ID_LIKE).
RELEASE_FAMILIES = {
    'deb': ('debian', 'ubuntu'),
    'rpm': ('fedora', 'rhel', 'centos', 'suse', 'opensuse', 'sles', 'amzn'),
}
# os.uname().machine, for the machines a package is made for
MACHINES = {'x86_64': 'x86_64', 'amd64': 'x86_64', 'aarch64': 'aarch64', 'arm64': 'aarch64'}
# (family, machine) -> the package kind the host asks the play for
KINDS = {('deb', 'x86_64'): 'deb-amd64', ('deb', 'aarch64'): 'deb-arm64',
         ('rpm', 'x86_64'): 'rpm-x86_64', ('rpm', 'aarch64'): 'rpm-aarch64'}
# The largest file velmora-inspector --show reads: a larger one is not sent.
FILE_LIMIT = 33 << 20


def package_managers(path=None):
    """The names of MANAGERS found on path (the module's PATH by default)."""
    return frozenset(name for name in MANAGERS if shutil.which(name, path=path))


def package_family(managers, release):
    """('deb' or 'rpm', '') for the system's own package format, from the
    package managers present and, where both pairs are, os-release's
    fields; (None, why) where none can be told."""
    deb = all(m in managers for m in DEB_TOOLS)
    rpm = 'rpm' in managers and any(m in managers for m in RPM_FRONT_ENDS)
    if deb and rpm:
        words = set(('%s %s' % (release.get('ID', ''), release.get('ID_LIKE', ''))).lower().split())
        named = [f for f, systems in sorted(RELEASE_FAMILIES.items()) if words & set(systems)]
        if len(named) == 1:
            return named[0], ''
        return None, ('the host has both dpkg with apt and rpm with %s, and /etc/os-release '
                      'does not tell which is the system\'s own'
                      % ', '.join(m for m in RPM_FRONT_ENDS if m in managers))
    if deb or rpm:
        return ('deb' if deb else 'rpm'), ''
    return None, ('the host has no package manager the play installs with (dpkg with apt, or rpm '
                  'with %s); found: %s' % (', '.join(RPM_FRONT_ENDS), ', '.join(sorted(managers)) or 'none'))


def host_package(managers, release, machine):
    """(family, kind, why) of a host with those package managers,
    os-release fields and os.uname().machine: its package format and the
    package kind it takes. family is None where the host has no package
    manager to install with (why says so); kind is None where no package
    is made for its machine (why says so), and the host can only run an
    inspector that is installed already."""
    family, why = package_family(managers, release)
    if family is None:
        return None, None, why
    arch = MACHINES.get(machine)
    if arch is None:
        return family, None, ('no package is made for this machine, %s (only for x86_64 and aarch64)'
                              % (machine or 'unnamed'))
    return family, KINDS[family, arch], ''


def host_machine():
    return os.uname().machine


def installed_version(family):
    """The installed version of the program, '' where none is, by the
    family's own package database."""
    if family == 'deb':
        command = ['dpkg-query', '-W', '--showformat=${Status} ${Version}', PROGRAM]
    else:
        command = ['rpm', '-q', '--queryformat', '%{VERSION}\n', PROGRAM]
    try:
        done = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              errors='replace', check=False)
    except OSError:
        return ''
    if done.returncode != 0:
        return ''
    if family == 'deb':
        status, _, version = done.stdout.rpartition(' ')
        return version if status == 'install ok installed' else ''
    # (rpm may hold several versions of one name: then none is the wanted one)
    return ' '.join(done.stdout.split())


def write_package(module, folder, data, family, result):
    """The package in the host's private folder, under a name nobody else made."""
    path = os.path.join(folder, 'velmora-inspector-install.' + family)
    # apt or rpm runs as root on what is written here: nobody else may swap it.
    info = os.lstat(folder)
    if not stat.S_ISDIR(info.st_mode) or info.st_uid != os.geteuid() or info.st_mode & 0o022:
        module.fail_json(msg='%s is not a folder that only this user may write to; '
                         'the package is not installed from it' % folder, **result)
    try:
        blob = base64.b64decode(data, validate=True)
    except (binascii.Error, ValueError) as e:
        module.fail_json(msg='the package sent to the host is not base64: %s' % e, **result)
    try:
        os.unlink(path)
    except FileNotFoundError:
        pass
    except OSError as e:
        module.fail_json(msg='%s: %s' % (path, e.strerror), **result)
    try:
        fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW, 0o600)
        with os.fdopen(fd, 'wb') as f:
            f.write(blob)
    except OSError as e:
        module.fail_json(msg='%s: %s' % (path, e.strerror), **result)
    return path


def install_command(family, package):
    """The command that installs the package, and how it is named in a failure."""
    if family == 'deb':
        # apt, not dpkg -i: it waits for a package database that another
        # process holds.
        return (['apt', 'install', '-y', '-q', '--no-install-recommends', '-o', 'DPkg::Lock::Timeout=600',
                 package], 'apt install')
    # The package requires nothing, so rpm alone installs it, without the
    # front end's repositories; it waits for the transaction lock that a
    # running dnf or zypper holds. (--replacepkgs: where several versions
    # are installed, one of them the wanted one)
    return ['rpm', '-U', '--replacepkgs', package], 'rpm -U'


# How long an install may run (apt itself waits up to 10 minutes for a
# package database that another process holds).
INSTALL_RUN = 1200


def install(module, family, package, want, result):
    """Installs the package unless the wanted version is. A second run of
    the play that comes to install on this host at the same time waits in
    the package manager for its database (apt's DPkg::Lock::Timeout, rpm's
    transaction lock), and then installs the same version again."""
    try:
        version = installed_version(family)
        if version != want:
            command, what = install_command(family, package)
            try:
                done = subprocess.run(command, env=dict(os.environ, DEBIAN_FRONTEND='noninteractive'),
                                      stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                      errors='replace', timeout=INSTALL_RUN, check=False)
            except OSError as e:
                module.fail_json(msg='%s of the package could not be started: %s' % (what, e), **result)
            except subprocess.TimeoutExpired:
                module.fail_json(msg='%s of the package did not end within %d minutes (is the package '
                                 'database held by another process?)' % (what, INSTALL_RUN // 60), **result)
            if done.returncode != 0:
                module.fail_json(msg='%s of the package exited with %d: %s'
                                 % (what, done.returncode, done.stderr.strip()), **result)
            result.update(changed=True, installed=True)
            version = installed_version(family)
    finally:
        try:
            os.unlink(package)
        except OSError:
            pass
    if version != want:
        module.fail_json(msg='the package installed %s, not %s' % (version or 'nothing', want), **result)


def os_release():
    fields = {}
    for path in ('/etc/os-release', '/usr/lib/os-release'):
        try:
            with open(path, encoding='utf-8', errors='replace') as f:
                for line in f:
                    key, sep, value = line.strip().partition('=')
                    if sep:
                        fields[key] = value.strip('"\'')
            break
        except OSError:
            continue
    return fields


def default_description():
    release = os_release()
    try:
        with open('/etc/machine-id', encoding='ascii', errors='replace') as f:
            machine_id = f.read().strip() or 'unknown'
    except OSError:
        machine_id = 'unknown'
    system = ' '.join(v for v in (release.get('NAME', ''), release.get('VERSION_ID', '')) if v)
    return '%s, %s, machine ID %s' % (socket.getfqdn(), system, machine_id)


def main():
    module = AnsibleModule(
        argument_spec={
            'version': {'type': 'str', 'required': True},
            'dir': {'type': 'path', 'required': True},
            'file': {'type': 'path', 'required': True},
            'name': {'type': 'str', 'required': True},
            'description': {'type': 'str'},
            'renew': {'type': 'bool', 'default': False},
            'seal_key': {'type': 'str', 'required': True, 'no_log': True},
            # (no_log keeps the package's megabytes out of the host's log and
            # out of the answer's invocation, which the controller would read)
            'package_data': {'type': 'str', 'no_log': True},
            'timeout': {'type': 'int', 'default': 240},
        },
        supports_check_mode=False,
    )
    p = module.params
    result = {'changed': False, 'install_needed': False, 'installed': False, 'made': False}

    # (a host that takes no package is left as it was)
    family, kind, why = host_package(package_managers(), os_release(), host_machine())
    if family is None:
        module.fail_json(msg=why, **result)

    # The package is written into this folder when it must be installed,
    # so it comes first: nobody else may write there.
    if not os.path.isdir(p['dir']):
        try:
            os.makedirs(p['dir'], mode=0o700)
        except OSError as e:
            module.fail_json(msg='%s: %s' % (p['dir'], e.strerror), **result)
        result['changed'] = True
    if p['package_data']:
        install(module, family, write_package(module, p['dir'], p['package_data'], family, result),
                p['version'], result)
    else:
        version = installed_version(family)
        if version != p['version']:
            # (only here: a host that has the wanted version needs no package)
            if kind is None:
                module.fail_json(msg='%s %s is not installed, and %s' % (PROGRAM, p['version'], why),
                                 installed_version=version, **result)
            result.update(install_needed=True, installed_version=version, package_kind=kind)
            module.exit_json(**result)

    env = dict(os.environ, HARDWARE_SEAL_KEY=p['seal_key'], LC_ALL='C.UTF-8')
    deadline = time.monotonic() + p['timeout']

    def inspector(*args):
        """A run of the inspector, in a process group of its own, which is
        killed where the runs' time is past."""
        try:
            child = subprocess.Popen([PROGRAM] + list(args), env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                     errors='replace', start_new_session=True)
        except OSError as e:
            module.fail_json(msg='%s could not be started: %s' % (PROGRAM, e), **result)
        try:
            out, err = child.communicate(timeout=max(0.1, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            try:
                os.killpg(child.pid, signal.SIGKILL)
            except OSError:
                pass
            child.communicate()
            module.fail_json(msg='%s %s timed out after %d s; its processes were killed'
                             % (PROGRAM, args[0], p['timeout']), **result)
        return subprocess.CompletedProcess(child.args, child.returncode, out, err)

    make = bool(p['renew']) or not os.path.lexists(p['file'])
    if not make:
        check = inspector('--check', p['file'])
        result['check_rc'] = check.returncode
        make = check.returncode != 0

    if make:
        description = p['description'] if p['description'] is not None else default_description()
        run = inspector('--name', p['name'], '--description', description, '--output', p['file'])
        if run.returncode != 0:
            module.fail_json(msg='%s exited with %d: %s' % (PROGRAM, run.returncode, run.stderr.strip()),
                             rc=run.returncode, **result)
        result.update(changed=True, made=True)

    done = inspector('--probe', '--json')
    if done.returncode != 0:
        module.fail_json(msg='%s --probe exited with %d: %s' % (PROGRAM, done.returncode, done.stderr.strip()),
                         **result)
    try:
        result['probed'] = json.loads(done.stdout)
    except ValueError as e:
        module.fail_json(msg='%s --probe printed no JSON: %s' % (PROGRAM, e), **result)
    # The file's bytes go back in the answer: the controller writes them
    # and reads them itself.
    try:
        fd = os.open(p['file'], os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK)
        with os.fdopen(fd, 'rb') as f:
            info = os.fstat(f.fileno())
            if not stat.S_ISREG(info.st_mode):
                module.fail_json(msg='%s is not a regular file' % p['file'], **result)
            if info.st_size > FILE_LIMIT:
                module.fail_json(msg='%s is %d bytes, more than the %d velmora-inspector reads'
                                 % (p['file'], info.st_size, FILE_LIMIT), **result)
            blob = f.read(FILE_LIMIT + 1)
    except OSError as e:
        module.fail_json(msg='%s: %s' % (p['file'], e.strerror), **result)
    result.update(size=len(blob), file_data=base64.b64encode(blob).decode('ascii'))
    module.exit_json(**result)


if __name__ == '__main__':
    main()
