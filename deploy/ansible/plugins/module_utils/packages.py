# Which package a Linux host is sent: the host's answer only picks one of
# the fixed kinds, and the file is the controller's own.

from ansible_collections.velmora.inspector.plugins.module_utils.text import mapping, text

# The packages a Linux host may ask for (velmora_host's KINDS), each with
# the ending its file must have.
PACKAGE_KINDS = {'deb-amd64': '.deb', 'deb-arm64': '.deb', 'rpm-x86_64': '.rpm', 'rpm-aarch64': '.rpm'}


def package_kind(ran):
    """The package kind an inspected host asks for, as the controller's own
    string; ValueError where it is not one of PACKAGE_KINDS."""
    kind = text(mapping(ran, 'the result').get('package_kind'), 'package_kind', 16)
    for known in PACKAGE_KINDS:
        if kind == known:
            return known
    raise ValueError('package_kind is none of %s' % ', '.join(PACKAGE_KINDS))


def package(ran, packages):
    """The file the controller sends to a host whose wanted version is not
    installed: {'kind': its kind, 'path': its path, 'why': ''}, or
    {'kind': '', 'path': '', 'why': why not}. The host's answer only picks
    one of the kinds; the path is the controller's, from packages (the
    controller's snapshot: {kind: {'path': checked path or '', 'why': why
    there is none}}), made before any host was reached."""
    try:
        kind = package_kind(ran)
    except ValueError as e:
        return {'kind': '', 'path': '', 'why': 'the host\'s result is malformed: %s' % e}
    chosen = packages.get(kind) if isinstance(packages, dict) else None
    path = chosen.get('path') if isinstance(chosen, dict) else None
    if not isinstance(path, str) or not path:
        why = chosen.get('why') if isinstance(chosen, dict) else None
        return {'kind': '', 'path': '', 'why': why or 'no package is set for %s hosts (velmora_packages)' % kind}
    return {'kind': kind, 'path': path, 'why': ''}

