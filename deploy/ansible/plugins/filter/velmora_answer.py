# velmora.inspector.velmora_malformed: why a host's result cannot make its
# row of the report, or '' (module_utils/answer.py).

from ansible_collections.velmora.inspector.plugins.module_utils.answer import malformed


class FilterModule:
    def filters(self):
        return {'velmora_malformed': malformed}
