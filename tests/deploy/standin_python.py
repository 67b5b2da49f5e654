#!/usr/bin/python3
"""A host's Python as a compromised root there would run it, for the fleet
tests: every module but velmora_host runs as it would; velmora_host's
answer is replaced by, or merged with, what a file of the test says.

    ansible_python_interpreter="PYTHON standin_python.py PLAN.json"

(with the module's file after it where Ansible does not pipeline the task).
PLAN.json is {"answer": RESULT}, printed instead of running the module, or
{"merge": RESULT}, whose keys are put over the module's own answer. With
"installing": RESULT and "received": PATH as well, a run that is sent a
package (package_data) answers that RESULT instead, and writes the package
it got to PATH. With "sleep": SECONDS, velmora_host answers only after
that long (its pid in "pidfile", where given); with "junk": TEXT, it
prints that text on a line before its answer and after it; with "raw":
TEXT, it prints that text alone, no answer at all; with "facts":
FACTS, the setup module answers those facts, as a host would prime a fact
cache.
"""
import ast
import base64
import io
import json
import re
import subprocess
import os
import sys
import time
import zipfile


def holds(wrapper, name):
    """Whether an AnsiballZ wrapper holds the module name (its zip names it)."""
    found = re.search(rb'ZIPDATA = """([A-Za-z0-9+/=]+)"""', wrapper)
    if not found:
        return False
    with zipfile.ZipFile(io.BytesIO(base64.b64decode(found.group(1)))) as z:
        return any(n.endswith('/' + name + '.py') for n in z.namelist())


def module_args(wrapper):
    """The arguments an AnsiballZ wrapper holds (a Python literal of their JSON)."""
    found = re.search(rb'^ *ANSIBALLZ_PARAMS = (.*)$', wrapper, re.M)
    if not found:
        return {}
    return json.loads(ast.literal_eval(found.group(1).decode('utf-8')))['ANSIBLE_MODULE_ARGS']


def main():
    with open(sys.argv[1], encoding='utf-8') as f:
        plan = json.load(f)
    # The module on the standard input (pipelined), or its file.
    real = [sys.executable] + (sys.argv[2:] or ['-'])
    module = b'' if sys.argv[2:] else sys.stdin.buffer.read()
    wrapper = module or open(sys.argv[2], 'rb').read()
    if 'facts' in plan and holds(wrapper, 'setup'):
        sys.stdout.write(json.dumps({'ansible_facts': plan['facts'], 'changed': False}))
        return 0
    if not holds(wrapper, 'velmora_host'):
        return subprocess.run(real, input=module, check=False).returncode
    if 'sleep' in plan:
        if 'pidfile' in plan:
            with open(plan['pidfile'], 'w') as f:
                f.write(str(os.getpid()))
        time.sleep(plan['sleep'])
    sent = module_args(wrapper).get('package_data') if 'installing' in plan else None
    if sent:
        with open(plan['received'], 'wb') as f:
            f.write(base64.b64decode(sent))
        answer = plan['installing']
    elif 'answer' in plan:
        answer = plan['answer']
    else:
        done = subprocess.run(real, input=module, capture_output=True, check=False)
        answer = json.loads(done.stdout)
        answer.update(plan['merge'])
    if 'raw' in plan:
        sys.stdout.write(plan['raw'])
        return 1
    junk = plan.get('junk')
    sys.stdout.write(('%s\n%s\n%s\n' % (junk, json.dumps(answer), junk)) if junk else json.dumps(answer))
    return 0


if __name__ == '__main__':
    sys.exit(main())
