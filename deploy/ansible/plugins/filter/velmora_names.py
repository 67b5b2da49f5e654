# velmora.inspector.velmora_unsafe_name: why a host's name cannot name its
# file on the controller, or ''. velmora.inspector.velmora_poisoned_facts:
# the host's facts that would stand in for the role's variables
# (module_utils/names.py).

from ansible_collections.velmora.inspector.plugins.module_utils.names import poisoned_facts, unsafe_name


class FilterModule:
    def filters(self):
        return {'velmora_unsafe_name': unsafe_name, 'velmora_poisoned_facts': poisoned_facts}
