# What a Windows host's answers hold, checked as a Linux host's are: of
# ansible.windows.setup's facts, the few the Windows play reads; a
# program's JSON output, parsed within the bounds of an answer.

import json

from ansible_collections.velmora.inspector.plugins.module_utils.text import (
    TREE_LIMIT, clean_text, clean_tree, json_kind, text)

# What ansible.windows.setup gives that the Windows play reads, and under
# which name it is kept.
WINDOWS_FACTS = {'ansible_fqdn': 'fqdn', 'ansible_os_name': 'os_name', 'ansible_os_product_id': 'os_product_id'}
WINDOWS_ENV = {'ProgramFiles': 'program_files', 'ProgramFiles(x86)': 'program_files_x86'}


def windows_facts(ran):
    """Of ansible.windows.setup's answer, the facts the Windows play reads,
    each a string of at most 256 characters (or missing); the rest is
    dropped, and nothing becomes a variable of the host."""
    facts = ran.get('ansible_facts')
    if not isinstance(facts, dict):
        raise ValueError('ansible_facts is %s, not an object' % json_kind(facts))
    kept = {}
    for fact, name in WINDOWS_FACTS.items():
        if facts.get(fact) is not None:
            kept[name] = text(facts[fact], fact, 256)
    env = facts.get('ansible_env')
    if isinstance(env, dict):
        for var, name in WINDOWS_ENV.items():
            if env.get(var) is not None:
                kept[name] = text(env[var], 'ansible_env.' + var, 256)
    return kept


def json_output(out, what):
    """A program's JSON output as the host printed it, parsed within the
    bounds of an answer (TREE_LIMIT characters, nested 16 deep) and
    cleaned; ValueError saying why not."""
    if not isinstance(out, str):
        raise ValueError('the output of %s is %s, not a string' % (what, json_kind(out)))
    if len(out) > TREE_LIMIT:
        raise ValueError('the output of %s is %d characters long, more than %d' % (what, len(out), TREE_LIMIT))
    try:
        value = json.loads(out, parse_constant=_no_constant)
    except RecursionError:
        raise ValueError('the output of %s is nested too deeply' % what) from None
    except ValueError as e:
        raise ValueError('the output of %s is not JSON: %s' % (what, clean_text(str(e)[:200]))) from None
    try:
        return clean_tree(value)
    except ValueError as e:
        raise ValueError('the output of %s %s' % (what, e)) from None


def _no_constant(name):
    raise ValueError('%s is not a JSON value' % name)

