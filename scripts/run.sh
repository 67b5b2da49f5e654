#!/bin/bash
# Installs what is missing, builds, and starts the inspector. Arguments go to
# the program: none opens the window, --name/--output run without one.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/deps.sh"
# shellcheck disable=SC2086
velmora_install $VELMORA_BUILD_PACKAGES
build="$root/build-release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCHMARKS=OFF >&2
cmake --build "$build" -j"$(nproc)" >&2
exec "$build/app/velmora-inspector" "$@"
