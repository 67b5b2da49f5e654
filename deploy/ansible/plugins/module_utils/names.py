# Which hosts the role refuses by their names before anything reaches
# them.
#
# unsafe_name: why a host's inventory name cannot name its file on the
# controller, or ''.
#
# poisoned_facts: the facts of a host that would stand in for a variable
# the role reads (velmora_pipelined_command refuses such a host).

from ansible_collections.velmora.inspector.plugins.module_utils.text import clean_text

# The longest name of a host's file, in bytes (without its .si).
NAME_LIMIT = 200


def unsafe_name(name):
    """Why a host's (inventory) name cannot be the name of its file on the
    controller, or '' where it can: the file is <velmora_fleet_dir>/<name>.si."""
    if not isinstance(name, str) or not name:
        return 'the host has no name'
    if name in ('.', '..'):
        return 'the name is "%s"' % name
    if '/' in name:
        return 'the name holds a "/"'
    if any(ord(c) < 0x20 or 0x7f <= ord(c) < 0xa0 for c in name):
        return 'the name holds a control character'
    try:
        size = len(name.encode('utf-8'))
    except UnicodeEncodeError:
        return 'the name is not UTF-8'
    if size > NAME_LIMIT:
        return 'the name is %d bytes long, more than %d' % (size, NAME_LIMIT)
    return ''



# What the role reads of a host's variables beyond velmora_* (Ansible's
# own, which a fact must not stand in for).
ROLE_VARIABLES = ('renew', 'ansible_pipelining', 'ansible_failed_task', 'ansible_failed_result',
                  'ansible_play_hosts_all', 'ansible_facts')


def poisoned_facts(facts):
    """The sorted names among a host's facts (ansible_facts, as Ansible
    keeps them: without the "ansible_" prefix) that would stand in for a
    variable the role reads: any velmora_*, or one of ROLE_VARIABLES.
    Facts come from the host, or from a fact cache that an earlier run
    filled with what the host answered."""
    if not isinstance(facts, dict):
        return []
    found = set()
    for key in facts:
        if not isinstance(key, str):
            continue
        if key.startswith(('velmora_', 'ansible_velmora_')) or key in ROLE_VARIABLES:
            found.add(clean_text(key[:64]))
        elif 'ansible_' + key in ROLE_VARIABLES:
            found.add('ansible_' + key)
    return sorted(found)

