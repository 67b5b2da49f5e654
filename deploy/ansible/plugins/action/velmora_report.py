# Writes the fleet report on the controller: fleet-report.json and
# fleet-report.csv in one folder, one row per host of the run, from what
# each host recorded (report_rows and same_identity, in
# module_utils/rows.py). It runs in the controller's own
# process, where a copy or template task would start a module for each
# file; each file is replaced only when its bytes change (written beside it
# and renamed over it), so a run that finds the same fleet changes nothing.
#
#   velmora_report:
#     dir: "{{ velmora_fleet_dir }}"
#     hosts: "{{ hostvars['localhost'].velmora_targets }}"
#   register: velmora_fleet_report     # .rows: the report's rows
#
# The rows hold what hosts said, and are handed on only in this action's
# result, which Ansible marks unsafe like every result: a host's text is
# never templated. A fact set from a filter's rows loses that mark, and a
# "{{ lookup('pipe', ...) }}" in a host's answer would run on the
# controller wherever the fact is read.

import csv
import io
import json
import os
import tempfile

from ansible.errors import AnsibleActionFail
from ansible.plugins.action import ActionBase
from ansible_collections.velmora.inspector.plugins.module_utils.rows import report_rows, same_identity

_SPEC = {
    'dir': {'type': 'path', 'required': True},
    'hosts': {'type': 'list', 'elements': 'str', 'required': True},
}
_CSV_FIELDS = ('host', 'status', 'computer_name', 'file', 'size', 'hdd_source', 'hdd_stability',
               'cpu_source', 'cpu_stability', 'machine_kind', 'hypervisor', 'platform',
               'unstable_identity', 'same_identity_as', 'reason')


def report_json(rows):
    hosts = [r['host'] for r in rows]
    report = {
        'hosts': rows,
        'failed': [h for h, r in zip(hosts, rows) if r.get('status') != 'ok'],
        'unstable_identity': [h for h, r in zip(hosts, rows) if r.get('unstable_identity')],
        'host_dependent_identity': [h for h, r in zip(hosts, rows) if r.get('host_dependent_identity')],
        'emulated_identity': [h for h, r in zip(hosts, rows) if r.get('emulated_identity')],
        'same_identity': [h for h, r in zip(hosts, rows) if r.get('same_identity_as')],
    }
    return json.dumps(report, indent=2, sort_keys=True, ensure_ascii=False) + '\n'


# A spreadsheet reads a cell that starts with one of these as a formula.
_FORMULA_START = ('=', '+', '-', '@', '\t', '\r')


def cell(value):
    """A CSV cell of one line; one that a spreadsheet would read as a
    formula starts with a ' instead (the JSON keeps the value as it is)."""
    value = str(value)
    if value.startswith(_FORMULA_START):
        value = "'" + value
    return value.replace('\r', ' ').replace('\n', ' ')


def report_csv(rows):
    """Every field quoted, quotes doubled (RFC 4180), formulas defused
    (cell); one line per host."""
    out = io.StringIO()
    writer = csv.writer(out, quoting=csv.QUOTE_ALL, lineterminator='\n')
    out.write(','.join(_CSV_FIELDS) + '\n')
    for r in rows:
        devices = {d.get('device'): d for d in r.get('devices') or []}

        machine = r.get('machine') or {}

        def device(name, attr):
            return devices.get(name, {}).get(attr, '')

        writer.writerow([cell(v) for v in (
            r.get('host', ''), r.get('status', ''), r.get('computer_name', ''), r.get('file', ''),
            r.get('size', ''), device('HDD', 'source'), device('HDD', 'stability'),
            device('CPU', 'source'), device('CPU', 'stability'),
            machine.get('kind', ''), machine.get('hypervisor') or '', machine.get('platform') or '',
            'yes' if r.get('unstable_identity') else 'no',
            ' '.join(r.get('same_identity_as') or []), r.get('reason', ''))])
    return out.getvalue()


def replace_if_changed(folder, name, text):
    path = os.path.join(folder, name)
    # (the rows' strings are cleaned already; no host's text stops the report)
    data = text.encode('utf-8', 'replace')
    try:
        with open(path, 'rb') as f:
            if f.read() == data:
                return False
    except FileNotFoundError:
        pass
    fd, temp = tempfile.mkstemp(prefix='.' + name + '.', dir=folder)
    try:
        with os.fdopen(fd, 'wb') as f:
            f.write(data)
            f.flush()
            os.fsync(f.fileno())
        os.chmod(temp, 0o644)
        os.replace(temp, path)
    except BaseException:
        os.unlink(temp)
        raise
    return True


class ActionModule(ActionBase):

    TRANSFERS_FILES = False

    def run(self, tmp=None, task_vars=None):
        result = super().run(tmp, task_vars)
        del tmp
        args = self.validate_argument_spec(argument_spec=_SPEC)[1]
        folder = args['dir']
        rows = same_identity(report_rows(args['hosts'], (task_vars or {}).get('hostvars', {})))
        try:
            made = not os.path.isdir(folder)
            os.makedirs(folder, mode=0o755, exist_ok=True)
            changed = [name for name, text in (('fleet-report.json', report_json(rows)),
                                               ('fleet-report.csv', report_csv(rows)))
                       if replace_if_changed(folder, name, text)]
        except OSError as e:
            raise AnsibleActionFail('%s: %s' % (e.filename or folder, e.strerror))
        result.update(changed=made or bool(changed), written=changed, dir=folder, rows=rows)
        return result
