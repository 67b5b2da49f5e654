#!/usr/bin/python3
# Everything the fleet play does on a Linux host, in one round trip: it
# compares the installed version, checks the host's file from an earlier
# run, makes a new one where that one no longer matches (or renew is set),
# and reads what the file holds and where the machine's identity comes from.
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
    install_needed (and does nothing else) when the installed
    velmora-inspector is not the wanted version; with it, installs the
    package first where needed.
  - Otherwise keeps the file where C(--check) still matches the machine,
    makes it anew where it does not, and returns C(--show --json),
    C(--probe --json) and the file's size.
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
  package_data:
    description:
      - The .deb, in base64, installed with apt where the wanted version is
        not installed (it comes inside the module, so no copy costs a round
        trip of its own).
    type: str
'''

import base64
import binascii
import fcntl
import json
import os
import socket
import stat
import subprocess
import time

from ansible.module_utils.basic import AnsibleModule

PROGRAM = 'velmora-inspector'


def installed_version():
    try:
        done = subprocess.run(['dpkg-query', '-W', '--showformat=${Status} ${Version}', PROGRAM],
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, check=False)
    except OSError:
        return ''
    status, _, version = done.stdout.rpartition(' ')
    return version if done.returncode == 0 and status == 'install ok installed' else ''


def write_package(module, folder, data, result):
    """The .deb in the host's private folder, under a name nobody else made."""
    path = os.path.join(folder, 'velmora-inspector-install.deb')
    # apt runs as root on what is written here: nobody else may swap it.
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


def install(module, package, want, result):
    """Installs the package unless the wanted version is, holding a lock on
    the package database's folder: a second run of the play on this host (or
    on hosts that share one package database) waits, and then finds it
    installed instead of installing it again."""
    try:
        lock = os.open('/var/lib/dpkg', os.O_RDONLY | os.O_DIRECTORY)
    except OSError as e:
        os.unlink(package)
        module.fail_json(msg='/var/lib/dpkg: %s' % e.strerror, **result)
    try:
        deadline = time.monotonic() + 600
        while True:
            try:
                fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
                break
            except BlockingIOError:
                if time.monotonic() > deadline:
                    module.fail_json(msg='another install on this host held /var/lib/dpkg for 10 minutes',
                                     **result)
                time.sleep(0.1)
        if installed_version() != want:
            done = subprocess.run(['apt', 'install', '-y', '-q', '--no-install-recommends',
                                   '-o', 'DPkg::Lock::Timeout=600', package],
                                  env=dict(os.environ, DEBIAN_FRONTEND='noninteractive'),
                                  stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                  errors='replace', check=False)
            if done.returncode != 0:
                module.fail_json(msg='apt install of the package exited with %d: %s'
                                 % (done.returncode, done.stderr.strip()), **result)
            result.update(changed=True, installed=True)
    finally:
        os.close(lock)
        try:
            os.unlink(package)
        except OSError:
            pass
    version = installed_version()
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
            'package_data': {'type': 'str'},
        },
        supports_check_mode=False,
    )
    p = module.params
    result = {'changed': False, 'install_needed': False, 'installed': False, 'made': False}

    # The package is written into this folder when it must be installed,
    # so it comes first: nobody else may write there.
    if not os.path.isdir(p['dir']):
        try:
            os.makedirs(p['dir'], mode=0o700)
        except OSError as e:
            module.fail_json(msg='%s: %s' % (p['dir'], e.strerror), **result)
        result['changed'] = True

    if p['package_data']:
        install(module, write_package(module, p['dir'], p['package_data'], result), p['version'], result)
    else:
        version = installed_version()
        if version != p['version']:
            result.update(install_needed=True, installed_version=version)
            module.exit_json(**result)

    env = dict(os.environ, HARDWARE_SEAL_KEY=p['seal_key'], LC_ALL='C.UTF-8')

    def inspector(*args):
        try:
            done = subprocess.run([PROGRAM] + list(args), env=env, stdin=subprocess.DEVNULL,
                                  capture_output=True, text=True, errors='replace', check=False)
        except OSError as e:
            module.fail_json(msg='%s could not be started: %s' % (PROGRAM, e), **result)
        return done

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

    for key, args in (('shown', ('--show', p['file'], '--json')), ('probed', ('--probe', '--json'))):
        done = inspector(*args)
        if done.returncode != 0:
            module.fail_json(msg='%s %s exited with %d: %s' % (PROGRAM, args[0], done.returncode,
                                                               done.stderr.strip()), **result)
        try:
            result[key] = json.loads(done.stdout)
        except ValueError as e:
            module.fail_json(msg='%s %s printed no JSON: %s' % (PROGRAM, args[0], e), **result)
    result['size'] = os.stat(p['file']).st_size
    module.exit_json(**result)


if __name__ == '__main__':
    main()
