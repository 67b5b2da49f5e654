#!/bin/bash
# Installs what is missing, builds, and starts the inspector. Arguments go to
# the program: none opens the window, --name/--output run without one.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/deps.sh"
# shellcheck disable=SC2086
velmora_install $VELMORA_BUILD_PACKAGES
build="$root/build-release"
(cd "$root" && cmake --preset release && cmake --build --preset release -j"$(nproc)") >&2
exec "$build/app/velmora-inspector" "$@"
