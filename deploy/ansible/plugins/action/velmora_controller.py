# Fixes what the controller's own side of the run is, once, on the
# controller, before any host is reached: the fleet folder, the packages
# and the MSI that hosts may be sent, the program that reads each host's
# file, and how long a host may take. Every host task reads this snapshot
# (hostvars['localhost'].velmora_controller), never a variable of the
# host's own: a host's facts, and a fact cache an earlier run filled with
# them, outrank a role's defaults and the inventory.
#
#   - velmora_controller:
#       fleet_dir: "{{ velmora_fleet_dir }}"
#       packages: "{{ velmora_packages }}"       # {kind: path}
#       msi: "{{ velmora_msi }}"
#       program: "{{ velmora_controller_program }}"
#       host_timeout: "{{ velmora_host_timeout }}"
#       install_timeout: "{{ velmora_install_timeout }}"
#     register: velmora_controller               # on localhost
#
# Each path is resolved (a relative one as any file a task sends is
# found) and checked: the fleet folder exists or is made; a package is a
# regular file with its kind's ending and its format's first bytes (a
# Debian archive, an RPM, an MSI). A package that is not set or fails a
# check is recorded with why, and fails only the hosts that ask for it.
# The program is looked up on PATH unless it is a path; an empty one
# means that this run reads no host's file.

import os
import shutil

from ansible.errors import AnsibleActionFail, AnsibleError
from ansible.plugins.action import ActionBase

_SPEC = {
    'fleet_dir': {'type': 'str', 'required': True},
    'packages': {'type': 'dict', 'default': {}},
    'msi': {'type': 'str', 'default': ''},
    'program': {'type': 'str', 'default': ''},
    'host_timeout': {'type': 'int', 'default': 300},
    'install_timeout': {'type': 'int', 'default': 2400},
}
# The packages a Linux host may ask for, with the ending and the first
# bytes of each format (ar's magic and a Debian package's first member;
# an RPM's lead; an MSI's compound file header).
DEB_MAGIC = b'!<arch>\ndebian-binary'
RPM_MAGIC = b'\xed\xab\xee\xdb'
MSI_MAGIC = b'\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1'
PACKAGE_FORMATS = {'deb-amd64': ('.deb', DEB_MAGIC), 'deb-arm64': ('.deb', DEB_MAGIC),
                   'rpm-x86_64': ('.rpm', RPM_MAGIC), 'rpm-aarch64': ('.rpm', RPM_MAGIC)}


def checked_file(path, ending, magic, what):
    """(the resolved path, '') of a regular file with that ending whose
    bytes start with magic, or ('', why not). path is absolute."""
    if not path.endswith(ending):
        return '', 'the %s is not a %s file: %s' % (what, ending, path)
    resolved = os.path.realpath(path)
    try:
        fd = os.open(resolved, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK)
    except FileNotFoundError:
        return '', 'the %s is missing on the controller: %s' % (what, path)
    except OSError as e:
        return '', 'the %s cannot be read on the controller: %s: %s' % (what, path, e.strerror)
    try:
        if not os.path.stat.S_ISREG(os.fstat(fd).st_mode):
            return '', 'the %s is not a regular file: %s' % (what, path)
        head = os.read(fd, len(magic))
    finally:
        os.close(fd)
    if head != magic:
        return '', 'the %s is not a %s package: %s' % (what, ending, path)
    return resolved, ''


def fleet_folder(path):
    """The fleet folder, resolved and made where missing; AnsibleActionFail
    where it cannot be one."""
    if not path:
        raise AnsibleActionFail('velmora_fleet_dir is empty')
    try:
        os.makedirs(path, mode=0o755, exist_ok=True)
    except OSError as e:
        raise AnsibleActionFail('the fleet folder %s cannot be made: %s' % (path, e.strerror))
    resolved = os.path.realpath(path)
    if not os.path.isdir(resolved) or not os.access(resolved, os.W_OK | os.X_OK):
        raise AnsibleActionFail('the fleet folder %s is not a folder this user can write to' % path)
    return resolved


def controller_program(program):
    """The controller's velmora-inspector as an absolute path, or '' for
    none; AnsibleActionFail where it is named and not found."""
    if not program:
        return ''
    found = os.path.realpath(program) if '/' in program else shutil.which(program)
    if not found or not os.path.isfile(found) or not os.access(found, os.X_OK):
        raise AnsibleActionFail(
            'the controller has no %s to read the hosts\' files with: install velmora-inspector on the '
            'controller, or set velmora_controller_program to its path' % program)
    return os.path.realpath(found)


class ActionModule(ActionBase):

    TRANSFERS_FILES = False

    def _resolved(self, path):
        """An absolute path as given; a relative one where a task's file is found."""
        if os.path.isabs(path):
            return path
        try:
            return self._find_needle('files', path)
        except AnsibleError:
            return os.path.abspath(path)

    def run(self, tmp=None, task_vars=None):
        result = super().run(tmp, task_vars)
        del tmp
        args = self.validate_argument_spec(argument_spec=_SPEC)[1]
        for name in ('host_timeout', 'install_timeout'):
            if args[name] < 1:
                raise AnsibleActionFail('velmora_%s is %d, not a number of seconds' % (name, args[name]))
        packages = {}
        for kind, (ending, magic) in PACKAGE_FORMATS.items():
            path = args['packages'].get(kind)
            if not isinstance(path, str) or not path:
                packages[kind] = {'path': '', 'why': 'no package is set for %s hosts (velmora_packages)' % kind}
                continue
            found, why = checked_file(self._resolved(path), ending, magic, 'package for %s hosts' % kind)
            packages[kind] = {'path': found, 'why': why}
        msi = {'path': '', 'why': 'no MSI is set for Windows hosts (velmora_msi)'}
        if args['msi']:
            found, why = checked_file(self._resolved(args['msi']), '.msi', MSI_MAGIC, 'MSI for Windows hosts')
            msi = {'path': found, 'why': why}
        result.update(changed=False, fleet_dir=fleet_folder(args['fleet_dir']), packages=packages, msi=msi,
                      program=controller_program(args['program']), host_timeout=args['host_timeout'],
                      install_timeout=args['install_timeout'])
        return result
