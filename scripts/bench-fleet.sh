#!/bin/bash
# What the fleet playbook costs against Ansible's own floor: a playbook of
# two tasks (run the inspector, fetch the file), on the same hosts in the
# same run. The hosts are network namespaces of this machine, each with its
# own sshd (tests/deploy/fleet_hosts.sh). Prints the two ratios with their
# goals: a steady-state run (every file still valid, nothing to install)
# and a first run (nothing installed, no file).
#
#   scripts/bench-fleet.sh [BUILD_DIR]     (as root; HOSTS=10, RUNS=3;
#                                          KEEP=DIR keeps every run's output)
#
# The hosts share this machine's file system and package database, so the
# package must not be installed when it starts; it is removed at the end.
# On the shared database one host installs the package and the others find
# it installed once they hold the install lock, as hosts of a real fleet
# install in parallel.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-release}"
hosts_count="${HOSTS:-10}"
runs="${RUNS:-3}"
. "$root/scripts/deps.sh"
# shellcheck disable=SC2086
velmora_install $VELMORA_BUILD_PACKAGES $VELMORA_FLEET_BENCH_PACKAGES

[ "$(id -u)" -eq 0 ] || { echo "bench-fleet.sh needs root (network namespaces, sshd, installing the package)" >&2; exit 1; }
if dpkg-query -W -f='${Status}' velmora-inspector 2>/dev/null | grep -q "ok installed"; then
  echo "velmora-inspector is installed here; the first run needs a machine without it (apt remove velmora-inspector)" >&2
  exit 1
fi
if [ ! -x "$build/app/velmora-inspector" ]; then
  echo "building $build..." >&2
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCHMARKS=OFF >/dev/null
  cmake --build "$build" -j"$(nproc)" >/dev/null
fi
. "$root/tests/deploy/fleet_hosts.sh"
fleet_hosts_possible || { echo "network namespaces are not available here" >&2; exit 1; }

tmp="$(mktemp -d /tmp/velmora-bench-fleet.XXXXXX)"
chmod 700 "$tmp"
cleanup() {
  local status=$?
  set +e
  [ -n "${KEEP:-}" ] && mkdir -p "$KEEP" && cp "$tmp"/*.out "$KEEP"/ 2>/dev/null
  fleet_hosts_stop
  if dpkg-query -W -f='${Status}' velmora-inspector 2>/dev/null | grep -q "ok installed"; then
    DEBIAN_FRONTEND=noninteractive timeout 300 apt-get remove -y -qq velmora-inspector >/dev/null
  fi
  rm -rf "$tmp"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

echo "packaging $build..." >&2
(cd "$build" && cpack -G DEB -B "$tmp/package" >"$tmp/cpack.log" 2>&1) || { cat "$tmp/cpack.log" >&2; exit 1; }
deb="$(ls "$tmp"/package/velmora-inspector_*.deb)"
# (the hosts are this machine, and take the .deb of its kind)
deb_kind=velmora_deb
[ "$(uname -m)" = aarch64 ] && deb_kind=velmora_deb_arm64

echo "starting $hosts_count hosts..." >&2
fleet_hosts_start "$tmp" "$hosts_count"
{
  echo "[linux]"
  for i in $(seq "$hosts_count"); do
    printf 'host-%02d ansible_host=10.213.%d.2 ansible_port=%d\n' "$i" "$i" "$((2200 + i))"
  done
  fleet_hosts_inventory_vars "$tmp"
  echo "velmora_remote_dir=$tmp/hosts/{{ inventory_hostname }}"
} >"$tmp/inventory.ini"

# The floor: run the inspector (the key on its standard input, as the role
# sends it) and fetch the file.
cat >"$tmp/minimal.yml" <<'YML'
- name: Inspect and fetch
  hosts: linux
  gather_facts: false
  tasks:
    - name: Inspect
      ansible.builtin.command:
        argv: [/bin/sh, -c, 'IFS= read -r HARDWARE_SEAL_KEY && export HARDWARE_SEAL_KEY && exec "$@"', sh,
               velmora-inspector, --name, "{{ inventory_hostname }}", --output, "{{ minimal_dir }}/{{ inventory_hostname }}.si"]
        stdin: "{{ lookup('ansible.builtin.env', 'HARDWARE_SEAL_KEY') }}"
      no_log: true
    - name: Fetch
      ansible.builtin.fetch:
        src: "{{ minimal_dir }}/{{ inventory_hostname }}.si"
        dest: "{{ fleet_dir }}/minimal/{{ inventory_hostname }}.si"
        flat: true
YML
mkdir -p "$tmp/minimal"

export ANSIBLE_HOME="$tmp/ansible-home" ANSIBLE_LOCAL_TEMP="$tmp/ansible-local"
export ANSIBLE_REMOTE_TEMP="$tmp/ansible-remote" ANSIBLE_SSH_CONTROL_PATH_DIR="$tmp/cp"
export ANSIBLE_RETRY_FILES_ENABLED=false ANSIBLE_NOCOLOR=1 ANSIBLE_HOST_KEY_CHECKING=true
export ANSIBLE_LOCALHOST_WARNING=false ANSIBLE_PIPELINING=1 ANSIBLE_FORKS="$hosts_count"
export ANSIBLE_CONFIG="$tmp/ansible.cfg"
: >"$tmp/ansible.cfg"
# A key for measuring only, not the key of any real deployment.
export HARDWARE_SEAL_KEY=BenchKey1234567

# timed NAME PLAYBOOK [ARGS...]: one run; its seconds on standard output.
timed() {
  local name="$1" start end
  shift
  start="$(date +%s.%N)"
  (cd "$tmp" && ansible-playbook -i "$tmp/inventory.ini" "$@" -e fleet_dir="$tmp/fleet" \
     -e velmora_fleet_dir="$tmp/fleet" -e velmora_deb="$deb" -e "$deb_kind=$deb" -e minimal_dir="$tmp/minimal") \
    >"$tmp/$name.out" 2>&1 || { cat "$tmp/$name.out" >&2; echo "the $name run failed" >&2; exit 1; }
  end="$(date +%s.%N)"
  # Every host must have come through.
  grep -Eq ' (failed|unreachable)=[1-9]' "$tmp/$name.out" && { cat "$tmp/$name.out" >&2; echo "a host failed in the $name run" >&2; exit 1; }
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
}

echo "first run (nothing installed)..." >&2
first="$(timed first "$root/deploy/ansible/collect.yml")"
steady=() minimal=()
for r in $(seq "$runs"); do
  echo "steady-state and minimal runs, $r of $runs..." >&2
  steady+=("$(timed "steady-$r" "$root/deploy/ansible/collect.yml")")
  grep -Eq ' changed=[1-9]' "$tmp/steady-$r.out" && { cat "$tmp/steady-$r.out" >&2; echo "the steady-state run changed something" >&2; exit 1; }
  minimal+=("$(timed "minimal-$r" "$tmp/minimal.yml")")
done

python3 "$root/scripts/bench_fleet_report.py" "$hosts_count" "$first" "${#steady[@]}" "${steady[@]}" "${minimal[@]}"
