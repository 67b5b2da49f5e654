# Runs a command with a secret, only where the module and its arguments go
# to the host over the connection and nowhere else: ansible.builtin.command
# with the secret on its standard input on a POSIX host, and
# ansible.windows.win_command with it in its environment on Windows. The
# arguments, stdin included, are part of the module Ansible builds;
# whenever Ansible does not pipeline a task it writes that module to a file
# in the host's remote temp folder (and with keep_remote_files leaves it
# there). This plugin asks the same questions Ansible asks before it
# pipelines, and refuses before the module is built.
#
#   velmora_pipelined_command:            # no argv: only say whether it could
#     argv: [program, arg, ...]
#     stdin: "{{ secret }}"
#     env: {NAME: "{{ secret }}"}         # Windows hosts only
#   no_log: true                          # required with argv or module
#
#   velmora_pipelined_command:            # a module the role ships, whose
#     module: velmora_host                # arguments hold the secret
#     module_args: {...}
#     module_files: {ARG: controller path}  # a file of the controller, given
#   no_log: true                          # to the module in base64 as ARG
#
# refuse: WHY (with any of the above) fails the host with WHY, where it is
# not empty, before anything reaches the host: a check of the controller's
# that costs no task of its own.
#
# On Windows the environment is part of the module's payload, which the
# exec wrapper reads from its standard input and sets in the process that
# starts the program. Ansible's own "environment:" does the same there, but
# on a POSIX host it becomes "NAME=value" on the /bin/sh command line, so
# env is refused on any host whose shell is not PowerShell.
#
# This plugin is the one way a host's answer reaches the controller: every
# task of the role that runs something on a host (but the MSI's copy) goes
# through it. So it is the gate:
#
# - Before anything, a host whose facts (from the host, or from a fact
#   cache an earlier run filled with its answers) hold a variable the role
#   reads (velmora_*, renew, ...) is refused: facts outrank the role's
#   defaults and the inventory. The controller's own values (the fleet
#   folder, the packages, the program, the time limits) are read here from
#   the controller's snapshot, hostvars['localhost'].velmora_controller
#   (action_plugins/velmora_controller.py), never from the host's
#   variables.
# - The answer is bounded before it is parsed (ANSWER_LIMIT), and text
#   around its JSON is left out, not printed.
# - The result holds only the fields the role reads, each checked for its
#   type and size, every text made one line with no control or
#   bidirectional character (clean_text): never the module's "invocation"
#   (which repeats stdin), and nothing of the host's that Ansible would act
#   on. Ansible turns a result's "ansible_facts" into the host's variables
#   and its "add_host" into the inventory: an answer holding one of those is
#   refused (but ansible.windows.setup's, of which only the facts the
#   Windows play reads are kept, as windows_facts).
# - collect: the answer carries the host's file (velmora_host's file_data,
#   or slurp's content), at most FILE_LIMIT bytes. The plugin writes it
#   into the fleet folder itself (a temporary file beside it, renamed over
#   it; left alone where the bytes are the same) once the controller's own
#   velmora-inspector has read it (--show --json): the report's name,
#   description, Hardware block and size are read from those bytes, not
#   taken from the host. An answer that does not make a row of the report
#   (module_utils/answer.py's malformed) is refused, and its file never
#   lands.
#
#   velmora_pipelined_command:            # a program's JSON output as the
#     argv: [...]                         # answer's "probed" (Windows)
#     json_stdout: probed
#   velmora_pipelined_command:            # the host's file, with what an
#     module: ansible.windows.slurp       # earlier task read
#     module_args: {src: ...}
#     collect: {probed: ...}

import base64
import json
import os
import secrets
import subprocess

from ansible import constants as C
from ansible.errors import AnsibleActionFail, AnsibleError
from ansible.module_utils.json_utils import _filter_non_json_lines
from ansible.plugins.action import ActionBase
from ansible.utils.display import Display
from ansible_collections.velmora.inspector.plugins.module_utils.answer import malformed
from ansible_collections.velmora.inspector.plugins.module_utils.names import poisoned_facts, unsafe_name
from ansible_collections.velmora.inspector.plugins.module_utils.text import (
    FILE_LIMIT, TREE_LIMIT, clean_text, clean_tree, count, json_kind)
from ansible_collections.velmora.inspector.plugins.module_utils.windows import json_output, windows_facts

display = Display()

# The modules a task may name: the role's own, and those of the Windows play.
_MODULES = ['velmora_host', 'ansible.windows.setup', 'ansible.windows.win_file', 'ansible.windows.win_package',
            'ansible.windows.win_stat', 'ansible.windows.slurp']
_SPEC = {
    'argv': {'type': 'list', 'elements': 'str'},
    'stdin': {'type': 'str', 'no_log': True},
    'env': {'type': 'dict', 'no_log': True},
    'module': {'type': 'str', 'choices': _MODULES},
    'module_args': {'type': 'dict', 'no_log': True},
    'module_files': {'type': 'dict'},
    'refuse': {'type': 'str'},
    'json_stdout': {'type': 'str', 'choices': ['probed']},
    'collect': {'type': 'dict'},
}
# What the role reads of a result, and the type each must have; a string
# is cut to its limit, a dict must fit in TREE_LIMIT
# as JSON.
_TEXT_LIMIT = 16384
_KEPT = {
    'rc': int, 'stdout': str, 'stderr': str, 'msg': str, 'changed': bool, 'failed': bool,
    # velmora_host's own
    'install_needed': bool, 'installed_version': str, 'package_kind': str, 'installed': bool, 'made': bool,
    'check_rc': int, 'probed': dict,
    # the Windows modules'
    'stat': dict,
}
# Keys of a result that Ansible acts on, whichever module returned them.
_STEERING = ('ansible_facts', 'add_host', 'add_group', 'ansible_stats')
_KINDS = {bool: 'a boolean', int: 'a whole number', str: 'a string', dict: 'an object'}
# How long the controller's velmora-inspector may read one file.
_SHOW_TIMEOUT = 60


# The largest answer parsed: a file of FILE_LIMIT bytes in base64, and the
# trees beside it.
ANSWER_LIMIT = 4 * ((FILE_LIMIT + 2) // 3) + 4 * TREE_LIMIT


def kept_result(ran, ansible_facts_key=None):
    """The fields of _KEPT that a module's answer holds, checked and
    cleaned. ValueError, saying why, where the answer is not one to keep:
    a field of the wrong type or too large, or a key of _STEERING (other
    than the interpreter Ansible itself discovered, ansible_facts_key)."""
    facts = ran.get('ansible_facts')
    if facts is not None and (not isinstance(facts, dict) or set(facts) - {ansible_facts_key}):
        raise ValueError('the answer holds ansible_facts, which would set variables of the host')
    for key in _STEERING[1:]:
        if key in ran:
            raise ValueError('the answer holds %s, which Ansible would act on' % key)
    kept = {}
    for key, kind in _KEPT.items():
        if key not in ran or ran[key] is None:
            continue
        value = ran[key]
        # (bool is an int to Python, not to JSON)
        if not isinstance(value, kind) or (kind is int and isinstance(value, bool)):
            raise ValueError('%s is %s, not %s' % (key, json_kind(value), _KINDS[kind]))
        if kind is str:
            value = clean_text(value[:_TEXT_LIMIT])
        elif kind is dict:
            value = clean_tree(value)
            if len(json.dumps(value)) > TREE_LIMIT:
                raise ValueError('%s is larger than %d bytes' % (key, TREE_LIMIT))
        kept[key] = value
    return kept


def host_file(data, claimed):
    """The bytes of a host's file from its base64 (data), checked against
    the size the host claimed for it (None where it claims none);
    ValueError saying why they are refused."""
    if not isinstance(data, str):
        raise ValueError('the host\'s file is %s, not base64 text' % json_kind(data))
    if len(data) > 4 * ((FILE_LIMIT + 2) // 3):
        raise ValueError('the host\'s file is more than %d bytes, the most velmora-inspector reads' % FILE_LIMIT)
    try:
        blob = base64.b64decode(data, validate=True)
    except ValueError:
        raise ValueError('the host\'s file is not in base64') from None
    if claimed is not None:
        claimed = count(claimed, 'size', FILE_LIMIT)
        if claimed != len(blob):
            raise ValueError('the host says its file is %d bytes, but sent %d' % (claimed, len(blob)))
    return blob


# What a report row holds of a file's name and description (a file may
# hold megabytes of description: the row shows its start).
_NAME_LIMIT = 1024
_DESCRIPTION_LIMIT = 4096


def _cut(text, limit):
    return text if len(text) <= limit else text[:limit - 1] + '\u2026'


def show_file(program, path):
    """What the controller's velmora-inspector reads of a file: {'name',
    'description', 'hardware_bytes'}; ValueError with its reason where it
    reads none."""
    env = {k: v for k, v in os.environ.items() if k != 'HARDWARE_SEAL_KEY'}
    env['LC_ALL'] = 'C.UTF-8'
    try:
        done = subprocess.run([program, '--show', path, '--json'], env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=_SHOW_TIMEOUT, check=False)
    except subprocess.TimeoutExpired:
        raise ValueError('velmora-inspector --show took more than %d s over it' % _SHOW_TIMEOUT) from None
    except OSError as e:
        raise ValueError('%s could not be started: %s' % (program, e.strerror)) from None
    if done.returncode != 0:
        why = done.stderr.decode('utf-8', 'replace').strip().splitlines() or ['']
        raise ValueError('velmora-inspector --show exited with %d: %s'
                         % (done.returncode, clean_text(why[0][:_TEXT_LIMIT])))
    try:
        shown = json.loads(done.stdout.decode('utf-8', 'replace'))
        return {'name': _cut(clean_text(shown['name']), _NAME_LIMIT),
                'description': _cut(clean_text(shown.get('description', '')), _DESCRIPTION_LIMIT),
                'hardware_bytes': shown.get('hardware_bytes')}
    except (ValueError, KeyError, TypeError, AttributeError):
        raise ValueError('velmora-inspector --show printed no file\'s JSON') from None


def land_file(folder, name, blob, program):
    """Puts blob into folder as name once program reads it: (what it read,
    whether the file changed). The bytes go into a temporary file beside
    it, which is renamed over it; where the file holds them already, it is
    left alone. ValueError where the program reads nothing of them."""
    dir_fd = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
    try:
        try:
            fd = os.open(name, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK, dir_fd=dir_fd)
            with os.fdopen(fd, 'rb') as f:
                if os.path.stat.S_ISREG(os.fstat(f.fileno()).st_mode) and f.read(FILE_LIMIT + 1) == blob:
                    return show_file(program, os.path.join(folder, name)), False
        except OSError:
            pass
        temp = '.%s.%s' % (name, secrets.token_hex(8))
        fd = os.open(temp, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW, 0o644, dir_fd=dir_fd)
        try:
            with os.fdopen(fd, 'wb') as f:
                f.write(blob)
                f.flush()
                os.fsync(f.fileno())
            shown = show_file(program, os.path.join(folder, temp))
            os.rename(temp, name, src_dir_fd=dir_fd, dst_dir_fd=dir_fd)
            os.fsync(dir_fd)
        except BaseException:
            try:
                os.unlink(temp, dir_fd=dir_fd)
            except OSError:
                pass
            raise
        return shown, True
    finally:
        os.close(dir_fd)


class ActionModule(ActionBase):

    _velmora_env = None

    def _windows(self):
        return self._connection._shell.SHELL_FAMILY == 'powershell'

    def _compute_environment_string(self, raw_environment_out=None):
        # The exec wrapper's environment, on Windows only (see above).
        prefix = super()._compute_environment_string(raw_environment_out)
        if self._velmora_env and isinstance(raw_environment_out, dict) and self._windows():
            raw_environment_out.update(self._velmora_env)
        return prefix

    def _why_not_pipelined(self):
        """Every reason this task's module would be written to the host."""
        conn = self._connection
        why = []
        if not conn.has_pipelining:
            why.append("the connection plugin '%s' cannot pipeline"
                       % getattr(conn, '_load_name', type(conn).__name__))
        try:
            enabled = conn.get_option('pipelining')
        except (KeyError, AttributeError, ValueError):
            enabled = self._play_context.pipelining
        if not (enabled or conn.always_pipeline_modules):
            why.append('pipelining is off for this host (ansible_pipelining, '
                       'ansible_ssh_pipelining or ANSIBLE_PIPELINING)')
        if C.DEFAULT_KEEP_REMOTE_FILES:
            why.append('ANSIBLE_KEEP_REMOTE_FILES is on, which turns pipelining off '
                       'and keeps every module file on the host')
        if self._task.async_val:
            why.append('the task is async, and an async module is copied to the host')
        become = conn.become
        # Ansible itself only knows that su cannot pipeline; later versions
        # ask the plugin, which may say so for others too.
        if become is not None and (become.name == 'su' or not getattr(become, 'pipelining', True)):
            why.append("become_method '%s' cannot pipeline" % become.name)
        if not why and not self._is_pipelining_enabled('new', bool(self._task.async_val)):
            why.append('Ansible would not pipeline this task')
        if C.DEFAULT_DEBUG:
            why.append('ANSIBLE_DEBUG is on, which prints every module\'s arguments')
        return why

    def _parse_returned_data(self, res):
        # Bounded before it is parsed, and no text of the host's around the
        # JSON reaches the terminal (Ansible would print it in a warning).
        out = res.get('stdout', '')
        if len(out) > ANSWER_LIMIT:
            return {'failed': True, 'msg': 'the host answered %d characters, more than the %d an answer may be'
                    % (len(out), ANSWER_LIMIT)}
        try:
            filtered, junk = _filter_non_json_lines(out, objects_only=True)
        except ValueError:
            filtered, junk = '', []
        if junk:
            display.warning('%s: the text the host printed around its answer is left out'
                            % clean_text(str(self._task.get_name())))
        data = super()._parse_returned_data(dict(res, stdout=filtered, stderr=''))
        if not data.get('_ansible_parsed'):
            # (what the host printed first says why, as a module that never
            # started does: one line of it, cleaned)
            said = (res.get('stderr') or '').strip() or out.strip()
            said = clean_text(said.splitlines()[0][:200]) if said else 'nothing'
            return {'failed': True, 'msg': 'the host\'s answer is not JSON (%d characters); it said: %s'
                    % (len(out), said)}
        return data

    def _refusal(self, task_vars):
        """Why the host is refused before anything reaches it, or ''."""
        poisoned = poisoned_facts(task_vars.get('ansible_facts'))
        if poisoned:
            return ('the host\'s facts hold %s, which would stand in for the role\'s own variables '
                    '(a fact cache keeps what a host answered: clear it for this host)' % ', '.join(poisoned))
        name = task_vars.get('inventory_hostname')
        unsafe = unsafe_name(name)
        if unsafe:
            return 'the host\'s name is not a safe file name: ' + unsafe
        return ''

    @staticmethod
    def _snapshot(task_vars):
        """The controller's own values, made on the controller before any
        host was reached (velmora_controller)."""
        try:
            snapshot = task_vars['hostvars']['localhost']['velmora_controller']
            return {'fleet_dir': str(snapshot['fleet_dir']), 'program': str(snapshot['program'])}
        except (KeyError, TypeError, AnsibleError):
            raise AnsibleActionFail('the controller\'s snapshot (velmora_controller on localhost) is missing: '
                                    'collect.yml makes it in its first play, which runs there (a --limit must '
                                    'name localhost too)') from None

    def _collect(self, task_vars, ran, kept):
        """The host's file from its answer, landed in the fleet folder; the
        report's shown and size are read from its bytes. ValueError saying
        why it is refused."""
        snapshot = self._snapshot(task_vars)
        if not snapshot['program']:
            raise ValueError('no velmora-inspector is set on the controller (velmora_controller_program) '
                             'to read the host\'s file with')
        if 'content' in ran:
            if ran.get('encoding') != 'base64':
                raise ValueError('the host\'s file came in %s, not base64' % json_kind(ran.get('encoding')))
            blob = host_file(ran['content'], None)
        else:
            blob = host_file(ran.get('file_data'), ran.get('size'))
        shown = {'name': '', 'description': '', 'hardware_bytes': 0}
        # (checked before the file lands: what the host said must make a row)
        why = malformed(dict(kept, shown=shown, size=len(blob)))
        if why:
            raise ValueError('the host\'s result is malformed: %s' % why)
        shown, changed = land_file(snapshot['fleet_dir'], task_vars['inventory_hostname'] + '.si', blob,
                                   snapshot['program'])
        kept.update(shown=shown, size=len(blob), changed=kept.get('changed', False) or changed)
        return kept

    def run(self, tmp=None, task_vars=None):
        # Async is refused below with its reason, not by the base class.
        self._supports_async = True
        result = super().run(tmp, task_vars)
        del tmp
        task_vars = task_vars or {}

        args = self.validate_argument_spec(argument_spec=_SPEC)[1]
        # (a failed result, not AnsibleActionFail: Ansible marks what an
        # action returns unsafe, never the message of what it raises, and
        # these may hold a host's text)
        refused = self._refusal(task_vars) or args['refuse']
        if refused:
            result.update(failed=True, msg=refused)
            return result
        why = self._why_not_pipelined()
        if (args['argv'] or args['module']) and not self._task.no_log:
            why.append('the task is not no_log, so the module would log its '
                       'arguments on the host')
        if args['env'] and not self._windows():
            why.append('env would be on the command line of a host whose shell is '
                       'not PowerShell; use stdin')
        if why:
            raise AnsibleActionFail('the seal key is not sent, it could reach a file on '
                                    'the host or the output: ' + '; '.join(why))
        if args['module']:
            module, module_args = args['module'], dict(args['module_args'] or {})
            for arg, path in (args['module_files'] or {}).items():
                try:
                    with open(self._find_needle('files', path), 'rb') as f:
                        module_args[arg] = base64.b64encode(f.read()).decode('ascii')
                except (OSError, AnsibleError) as e:
                    raise AnsibleActionFail('%s: %s' % (path, e))
            if module == 'velmora_host' and self._task.timeout:
                # (the module ends its own runs first, and says so)
                module_args['timeout'] = max(1, self._task.timeout * 4 // 5)
        elif args['argv']:
            module_args = {'argv': args['argv']}
            if args['stdin'] is not None:
                module_args['stdin'] = args['stdin']
            module = 'ansible.windows.win_command' if self._windows() else 'ansible.legacy.command'
        else:
            result.update(changed=False, msg='the seal key can be sent to this host')
            return result

        self._velmora_env = {str(k): str(v) for k, v in (args['env'] or {}).items()}
        try:
            ran = self._execute_module(module_name=module,
                                       module_args=module_args, task_vars=task_vars)
        finally:
            self._velmora_env = None
        if self._connection._shell.tmpdir:
            self._remove_tmp_path(self._connection._shell.tmpdir)
        try:
            if module == 'ansible.windows.setup':
                kept = kept_result(dict(ran, ansible_facts=None))
                if not kept.get('failed'):
                    kept['windows_facts'] = windows_facts(ran)
            else:
                kept = kept_result(ran, getattr(self, '_discovered_interpreter_key', None))
            if args['json_stdout'] and not kept.get('failed'):
                kept[args['json_stdout']] = json_output(ran.get('stdout'), ' '.join(args['argv'][1:]))
                kept.pop('stdout', None)
        except ValueError as e:
            result.update(failed=True, msg='%s answered what is not kept: %s' % (module, e))
            return result
        collect = args['collect'] is not None or (module == 'velmora_host' and not kept.get('install_needed'))
        if collect and not kept.get('failed'):
            if args['collect']:
                kept.update({k: v for k, v in args['collect'].items() if k in ('probed',)})
            # (sent the package, the host must answer with an inspection)
            missing = [k for k in ('probed',) if k not in kept]
            try:
                if missing:
                    raise ValueError('%s answered without %s' % (module, ', '.join(missing)))
                kept = self._collect(task_vars, ran, kept)
            except (ValueError, OSError) as e:
                result.update(failed=True, msg=clean_text(str(e)))
                return result
        elif module == 'velmora_host' and args['module_files'] and kept.get('install_needed') \
                and not kept.get('failed'):
            result.update(failed=True, msg='the host asked for the package again once it was sent')
            return result
        result.update(kept)
        return result
