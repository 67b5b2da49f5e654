# velmora.inspector.velmora_package: the controller's file for the package
# a Linux host asks for (velmora_host's package_kind), or why there is none
# (module_utils/packages.py).

from ansible_collections.velmora.inspector.plugins.module_utils.packages import package


class FilterModule:
    def filters(self):
        return {'velmora_package': package}
