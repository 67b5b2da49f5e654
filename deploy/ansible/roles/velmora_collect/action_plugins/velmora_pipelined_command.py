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
# not empty, before anything else: a check of the controller's that costs
# no task of its own.
#
# On Windows the environment is part of the module's payload, which the
# exec wrapper reads from its standard input and sets in the process that
# starts the program. Ansible's own "environment:" does the same there, but
# on a POSIX host it becomes "NAME=value" on the /bin/sh command line, so
# env is refused on any host whose shell is not PowerShell.
#
# The result holds only the fields the role reads, each checked for its type
# and size: never the module's "invocation" (which repeats stdin), and
# nothing of the host's that Ansible would act on. Root on the host can
# answer anything, and Ansible turns a result's "ansible_facts" into the
# host's variables (which outrank the role's defaults) and its "add_host"
# into the inventory: an answer holding one of those is refused. So is an
# answer of velmora_host's that does not make a row of the report (the
# report filter's velmora_malformed), before the play fetches the host's
# file.

import base64
import importlib.util
import json
import os

from ansible import constants as C
from ansible.errors import AnsibleActionFail, AnsibleError
from ansible.plugins.action import ActionBase

_SPEC = {
    'argv': {'type': 'list', 'elements': 'str'},
    'stdin': {'type': 'str', 'no_log': True},
    'env': {'type': 'dict', 'no_log': True},
    'module': {'type': 'str', 'choices': ['velmora_host']},
    'module_args': {'type': 'dict', 'no_log': True},
    'module_files': {'type': 'dict'},
    'refuse': {'type': 'str'},
}
# What the role reads of a result, and the type each must have; a string
# is cut to its limit, a dict must fit in the filter module's TREE_LIMIT
# as JSON.
_TEXT_LIMIT = 16384
_KEPT = {
    'rc': int, 'stdout': str, 'stderr': str, 'msg': str, 'changed': bool, 'failed': bool,
    # velmora_host's own
    'install_needed': bool, 'installed_version': str, 'package_kind': str, 'installed': bool, 'made': bool,
    'check_rc': int, 'shown': dict, 'probed': dict, 'size': int,
}
# Keys of a result that Ansible acts on, whichever module returned them.
_STEERING = ('ansible_facts', 'add_host', 'add_group', 'ansible_stats')
_KINDS = {bool: 'a boolean', int: 'a number', str: 'a string', dict: 'an object'}


def _load_identity():
    """The report's filter module (filter_plugins/velmora_identity.py): its
    checks of a host's text serve here too."""
    path = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                        'filter_plugins', 'velmora_identity.py')
    spec = importlib.util.spec_from_file_location('velmora_identity_checks', path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


_IDENTITY = _load_identity()
clean_text = _IDENTITY.clean_text
json_kind = _IDENTITY.json_kind
clean_tree = _IDENTITY.clean_tree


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
            if len(json.dumps(value)) > _IDENTITY.TREE_LIMIT:
                raise ValueError('%s is larger than %d bytes' % (key, _IDENTITY.TREE_LIMIT))
        kept[key] = value
    return kept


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

    def run(self, tmp=None, task_vars=None):
        # Async is refused below with its reason, not by the base class.
        self._supports_async = True
        result = super().run(tmp, task_vars)
        del tmp

        args = self.validate_argument_spec(argument_spec=_SPEC)[1]
        # (a failed result, not AnsibleActionFail: Ansible marks what an
        # action returns unsafe, never the message of what it raises, and
        # these may hold a host's text)
        if args['refuse']:
            result.update(failed=True, msg=args['refuse'])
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
            self._remove_tmp_path(self._connection._shell.tmpdir)
        try:
            kept = kept_result(ran, getattr(self, '_discovered_interpreter_key', None))
        except ValueError as e:
            raise AnsibleActionFail('%s answered what is not kept: %s' % (module, e))
        # (what the role reads next; without it the host would pass unread)
        missing = [k for k in ('shown', 'probed', 'size') if k not in kept]
        if module == 'velmora_host' and missing and not kept.get('failed') and not kept.get('install_needed'):
            raise AnsibleActionFail('velmora_host answered without %s' % ', '.join(missing))
        # (sent the package, the host must answer with an inspection)
        if module == 'velmora_host' and not kept.get('failed') and (args['module_files'] or not kept.get('install_needed')):
            malformed = _IDENTITY.velmora_malformed(kept)
            if malformed:
                result.update(failed=True, msg='the host\'s result is malformed: %s' % malformed)
                return result
        result.update(kept)
        return result
