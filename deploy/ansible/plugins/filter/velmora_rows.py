# velmora.inspector.velmora_changing_identity: the run's line on hosts
# whose identity may change, from the report's rows (module_utils/rows.py;
# the rows themselves are the report action's, plugins/action/velmora_report.py).

from ansible_collections.velmora.inspector.plugins.module_utils.rows import changing_identity


class FilterModule:
    def filters(self):
        return {'velmora_changing_identity': changing_identity}
