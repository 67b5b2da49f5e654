#!/bin/bash
# Installs what is missing, builds, and starts the inspector. Arguments go to
# the program: none opens the window, --name/--output run without one.
# Says one line per step; the steps' whole output goes to
# build-release/run.log, whose end a failed step shows. VERBOSE=1 shows it
# all instead.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/deps.sh"
build="$root/build-release"
jobs="$(nproc)"
if [ "${VERBOSE:-0}" = 1 ]; then
  # shellcheck disable=SC2086
  velmora_install $VELMORA_BUILD_PACKAGES >&2
  (cd "$root" && cmake --preset release && cmake --build --preset release -j"$jobs") >&2
  exec "$build/app/velmora-inspector" "$@"
fi

mkdir -p "$build"
log="$build/run.log"
: >"$log"
# failed STATUS: the failed step's end of the log, and its status.
failed() {
  echo "failed with status $1; the last lines of $log:" >&2
  tail -n 25 "$log" | cut -c 1-300 | sed 's/^/  | /' >&2
  echo "(the whole output: $log; VERBOSE=1 $0 shows it as it runs)" >&2
  exit "$1"
}
velmora_install_log="$log"
# shellcheck disable=SC2086
velmora_install $VELMORA_BUILD_PACKAGES || failed $?
step() { (cd "$root" && python3 scripts/steps.py "$log" "$@") || failed $?; }
step "configuring the release build (log: $log)" cmake --preset release
step "building the program on $jobs cores" cmake --build --preset release -j"$jobs"
exec "$build/app/velmora-inspector" "$@"
