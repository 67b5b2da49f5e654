#!/bin/bash
# What the fleet playbook costs against Ansible's own floor: a playbook of
# two tasks (run the inspector, fetch the file), on the same hosts in the
# same run, over a matrix of host counts, forks and strategies. The hosts
# are network namespaces of this machine, each with its own sshd
# (tests/deploy/fleet_hosts.sh). For each run of the matrix it times a
# first run (nothing installed, no file), then steady-state runs (every
# file still valid, nothing to install) and the minimal playbook, taking
# turns, and measures the controller's peak memory in each; the report
# (scripts/bench_fleet_report.py) prints the times per host, the ratios and
# the goals.
#
#   scripts/bench-fleet.sh [BUILD_DIR]     (as root)
#
#   MATRIX="HOSTS/FORKS/STRATEGY ..."  the runs; by default the full one:
#                  10, 50, 100 and 200 hosts with forks equal to the hosts,
#                  and 100 hosts with forks 5 and 20 and with strategy free
#   HOSTS="10 50"  instead of MATRIX: those host counts, forks equal, linear
#   RUNS=1         steady-state and minimal runs of each (the median is kept)
#   KEEP=DIR       keeps every run's output
#   HOST_RC=keep   leaves root's ~/.bashrc to the hosts (see below)
#
# The full matrix took 27 minutes here. Every run starts without
# SSH connections, as a run of a real fleet does hours after the last one:
# the ControlPersist masters of the run before are closed first.
#
# The controller's memory is the peak of the ansible-playbook process tree
# (its forks, and their ssh clients and ControlPersist masters), from a
# memory cgroup of its own for each run, a child of this script's: cgroup
# v1's memory.max_usage_in_bytes, or cgroup v2's memory.peak. It counts the
# page cache the tree brings in (its output, the fetched files); files that
# an earlier run read are cached already and count in none.
#
# Each of Ansible's round trips runs root's login shell on the host, which
# reads ~/.bashrc. The hosts share this machine's: one that does work (a
# developer's pyenv set-up takes 0.75 s here) would be paid at every round
# trip, on no real host. So each host sees an empty ~/.bashrc, bound over
# it in the host's own mount namespace, which goes with the host.
#
# The hosts share this machine's file system and package database, so the
# package must not be installed when it starts; it is removed before each
# first run and at the end. On the shared database one host installs the
# package and the others find it installed once it is done, as hosts of a
# real fleet install in parallel.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-release}"
runs="${RUNS:-1}"
if [ -n "${MATRIX:-}" ]; then
  matrix="$MATRIX"
elif [ -n "${HOSTS:-}" ]; then
  matrix=""
  for h in $HOSTS; do matrix="$matrix $h/$h/linear"; done
else
  matrix="10/10/linear 50/50/linear 100/100/linear 200/200/linear 100/5/linear 100/20/linear 100/100/free"
fi
max_hosts=0 max_forks=0
for entry in $matrix; do
  if ! [[ "$entry" =~ ^([1-9][0-9]*)/([1-9][0-9]*)/(linear|free)$ ]]; then
    echo "MATRIX: '$entry' is not HOSTS/FORKS/STRATEGY (strategy linear or free)" >&2
    exit 2
  fi
  [ "${BASH_REMATCH[1]}" -le 250 ] || { echo "MATRIX: at most 250 hosts (one address block each)" >&2; exit 2; }
  [ "${BASH_REMATCH[1]}" -gt "$max_hosts" ] && max_hosts="${BASH_REMATCH[1]}"
  [ "${BASH_REMATCH[2]}" -gt "$max_forks" ] && max_forks="${BASH_REMATCH[2]}"
done
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "RUNS must be a positive number" >&2; exit 2; }

. "$root/scripts/deps.sh"
# shellcheck disable=SC2086
velmora_install $VELMORA_BUILD_PACKAGES $VELMORA_FLEET_BENCH_PACKAGES

[ "$(id -u)" -eq 0 ] || { echo "bench-fleet.sh needs root (network namespaces, sshd, installing the package)" >&2; exit 1; }
installed() { dpkg-query -W -f='${Status}' velmora-inspector 2>/dev/null | grep -q "ok installed"; }
uninstall() {
  if installed; then
    DEBIAN_FRONTEND=noninteractive timeout 300 apt-get remove -y -qq velmora-inspector >/dev/null
  fi
}
if installed; then
  echo "velmora-inspector is installed here; the first run needs a machine without it (apt remove velmora-inspector)" >&2
  exit 1
fi
if [ ! -x "$build/app/velmora-inspector" ]; then
  echo "building $build..." >&2
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCHMARKS=OFF >/dev/null
  cmake --build "$build" -j2 >/dev/null
fi
. "$root/tests/deploy/fleet_hosts.sh"
fleet_hosts_possible || { echo "network namespaces are not available here" >&2; exit 1; }

# ---- the limits that many hosts need, checked before anything starts
# (what each host takes, measured here: one neighbour entry; a network and
# a mount namespace; on the controller a ControlPersist master and, while
# its task runs, a fork and its ssh client, and on the host an sshd and a
# session; the main process's open files stay near 30 whatever the forks.)
short=0
need() {  # need WHAT HAVE WANT HOW: says whether the limit is enough
  if [ "$2" -lt "$3" ]; then
    echo "raise $1 from $2 to at least $3 ($4)" >&2
    short=1
  else
    echo "limit $1: $2, enough (the run needs $3)" >&2
  fi
}
neighbours="$(ip -4 neigh show | wc -l)"
for t in gc_thresh2 gc_thresh3; do
  # Past gc_thresh3 the kernel refuses new entries and a host cannot be
  # reached; past gc_thresh2 it collects fresh ones every few seconds.
  need "net.ipv4.neigh.default.$t" "$(sysctl -n "net.ipv4.neigh.default.$t")" \
    "$((neighbours + max_hosts + 64))" "sysctl -w net.ipv4.neigh.default.$t=N: one entry a host, $neighbours here already"
done
for t in net mnt; do
  need "user.max_${t}_namespaces" "$(sysctl -n "user.max_${t}_namespaces")" "$((max_hosts + 16))" \
    "sysctl -w user.max_${t}_namespaces=N: one a host"
done
procs=(/proc/[0-9]*)
need kernel.pid_max "$(sysctl -n kernel.pid_max)" "$((${#procs[@]} + 8 * max_hosts + 256))" \
  "sysctl -w kernel.pid_max=N: about 6 processes a host while a task runs"
for pids in "/sys/fs/cgroup/pids$(sed -n 's/^[0-9]*:pids:\(.*\)$/\1/p' /proc/self/cgroup)/pids.max" \
            "/sys/fs/cgroup$(sed -n 's/^0::\(.*\)$/\1/p' /proc/self/cgroup)/pids.max"; do
  if [ -r "$pids" ] && [ "$(cat "$pids")" != max ]; then
    need "$pids" "$(cat "$pids")" "$((8 * max_hosts + 256))" "the process limit of this script's cgroup"
  fi
done
# Memory: about 75 MiB for the controller alone and up to 17 MiB a fork in
# a first run, while each fork holds the package it sends; each host's
# sshd and session take a few MiB.
need "MemAvailable (MiB)" "$(($(sed -n 's/^MemAvailable: *\([0-9]*\) kB/\1/p' /proc/meminfo) / 1024))" \
  "$((100 + 20 * max_forks + 4 * max_hosts))" "free memory: stop what else runs"
# The main process's open files stay near 30, an ssh client's near 10: the
# soft limit is raised to the hard one for this run only, which is all
# that a process limit is.
ulimit -n "$(ulimit -Hn)"
echo "the open files limit is the hard one, $(ulimit -n), for this run only" >&2
need "the open files limit (ulimit -n)" "$(ulimit -n)" 256 "the hard limit, limits.conf or LimitNOFILE"
[ "$short" = 0 ] || { echo "bench-fleet.sh: $max_hosts hosts need the limits above raised first" >&2; exit 1; }

# ---- the controller's memory: a cgroup for each run, under this script's
memory_how="" memory_parent=""
v1="/sys/fs/cgroup/memory$(sed -n 's/^[0-9]*:memory:\(.*\)$/\1/p' /proc/self/cgroup)"
v2=/sys/fs/cgroup
[ -d /sys/fs/cgroup/unified ] && v2=/sys/fs/cgroup/unified
v2="$v2$(sed -n 's/^0::\(.*\)$/\1/p' /proc/self/cgroup)"
if [ -f "$v1/memory.max_usage_in_bytes" ] && mkdir "$v1/velmora-bench-fleet-$$" 2>/dev/null; then
  memory_parent="$v1/velmora-bench-fleet-$$" memory_how="cgroup v1 memory.max_usage_in_bytes"
elif grep -qw memory "$v2/cgroup.subtree_control" 2>/dev/null && mkdir "$v2/velmora-bench-fleet-$$" 2>/dev/null; then
  memory_parent="$v2/velmora-bench-fleet-$$" memory_how="cgroup v2 memory.peak"
  [ -f "$memory_parent/memory.peak" ] || { rmdir "$memory_parent"; memory_parent="" memory_how=""; }
fi
[ -n "$memory_how" ] || echo "no memory cgroup to measure the controller in: its memory is not measured" >&2

tmp="$(mktemp -d /tmp/velmora-bench-fleet.XXXXXX)"
chmod 700 "$tmp"
cleanup() {
  local status=$?
  set +e
  [ -n "${KEEP:-}" ] && mkdir -p "$KEEP" && cp "$tmp"/*.out "$tmp/results.tsv" "$KEEP"/ 2>/dev/null
  close_connections
  fleet_hosts_stop
  [ -n "$memory_parent" ] && rmdir "$memory_parent"/* "$memory_parent" 2>/dev/null
  uninstall
  rm -rf "$tmp"
  rm -f /tmp/fleet-bench-running
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP
# (other users of the machine can see that a long measurement runs)
[ "$max_hosts" -lt 100 ] || touch /tmp/fleet-bench-running

echo "packaging $build..." >&2
(cd "$build" && cpack -G DEB -B "$tmp/package" >"$tmp/cpack.log" 2>&1) || { cat "$tmp/cpack.log" >&2; exit 1; }
deb="$(ls "$tmp"/package/velmora-inspector_*.deb)"
# (the hosts are this machine, and take the .deb of its kind)
deb_kind=velmora_deb
[ "$(uname -m)" = aarch64 ] && deb_kind=velmora_deb_arm64

host_setup=""
if [ "${HOST_RC:-}" != keep ]; then
  : >"$tmp/empty-rc"
  # shellcheck disable=SC2016  # (the host's own shell expands them)
  host_setup='rc="$(getent passwd root | cut -d: -f6)/.bashrc"
if [ -f "$rc" ]; then mount --bind "$1" "$rc"; fi'
fi
echo "starting $max_hosts hosts..." >&2
fleet_hosts_start "$tmp" "$max_hosts" "$host_setup" "$tmp/empty-rc"

# inventory N: the first N hosts
inventory() {
  local i
  echo "[linux]"
  for i in $(seq "$1"); do
    printf 'host-%02d ansible_host=10.213.%d.2 ansible_port=%d\n' "$i" "$i" "$((2200 + i))"
  done
  fleet_hosts_inventory_vars "$tmp"
  echo "velmora_remote_dir=$tmp/hosts/{{ inventory_hostname }}"
}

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

export ANSIBLE_HOME="$tmp/ansible-home" ANSIBLE_LOCAL_TEMP="$tmp/ansible-local"
export ANSIBLE_REMOTE_TEMP="$tmp/ansible-remote" ANSIBLE_SSH_CONTROL_PATH_DIR="$tmp/cp"
export ANSIBLE_RETRY_FILES_ENABLED=false ANSIBLE_NOCOLOR=1 ANSIBLE_HOST_KEY_CHECKING=true
export ANSIBLE_LOCALHOST_WARNING=false ANSIBLE_PIPELINING=1
# (velmora.inspector, from the checkout)
export ANSIBLE_COLLECTIONS_PATH="$root/deploy/collections"
export ANSIBLE_CONFIG="$tmp/ansible.cfg"
: >"$tmp/ansible.cfg"
# A key for measuring only, not the key of any real deployment.
export HARDWARE_SEAL_KEY=BenchKey1234567

# Closes the ControlPersist masters that the last run left.
close_connections() {
  local socket
  for socket in "$tmp"/cp/*; do
    [ -S "$socket" ] && ssh -o ControlPath="$socket" -O exit velmora-bench-host >/dev/null 2>&1
  done
  return 0
}

# run_failed OUTPUT WHY: the end of a run's output, why it failed, exit.
run_failed() {
  tail -n 80 "$1" >&2
  echo "$2" >&2
  exit 1
}

# timed NAME HOSTS FORKS STRATEGY PLAYBOOK: one run, its line in results.tsv
# (seconds, then the controller's peak bytes or -).
timed() {
  local name="$1" hosts="$2" forks="$3" strategy="$4" playbook="$5" start end cg="" peak=- pid
  close_connections
  if [ -n "$memory_parent" ]; then
    cg="$memory_parent/$name"
    mkdir "$cg"
  fi
  start="$(date +%s.%N)"
  # (the shell joins the cgroup, then becomes ansible-playbook)
  # shellcheck disable=SC2016
  (cd "$tmp" && ANSIBLE_FORKS="$forks" ANSIBLE_STRATEGY="$strategy" \
     sh -c '[ -z "$1" ] || echo $$ >"$1/cgroup.procs"; shift; exec "$@"' sh "$cg" \
     ansible-playbook -i "$tmp/inventory-$hosts.ini" "$playbook" -e fleet_dir="$tmp/fleet" \
     -e velmora_fleet_dir="$tmp/fleet" -e velmora_deb="$deb" -e "$deb_kind=$deb" -e minimal_dir="$tmp/minimal" \
     -e velmora_controller_program="$build/app/velmora-inspector") \
    >"$tmp/$name.out" 2>&1 || run_failed "$tmp/$name.out" "the $name run failed"
  end="$(date +%s.%N)"
  if [ -n "$cg" ]; then
    peak="$(cat "$cg/memory.max_usage_in_bytes" 2>/dev/null || cat "$cg/memory.peak")"
    close_connections
    # (whatever else of the run is left: its ssh clients)
    while read -r pid; do kill "$pid" 2>/dev/null; done <"$cg/cgroup.procs"
    for _ in $(seq 50); do [ -s "$cg/cgroup.procs" ] || break; sleep 0.1; done
    rmdir "$cg" 2>/dev/null || true
  fi
  # Every host must have come through.
  if grep -Eq ' (failed|unreachable)=[1-9]' "$tmp/$name.out"; then
    run_failed "$tmp/$name.out" "a host failed in the $name run"
  fi
  awk -v a="$start" -v b="$end" -v h="$hosts" -v f="$forks" -v s="$strategy" -v k="${name%%-*}" -v p="$peak" \
    'BEGIN { printf "%d\t%d\t%s\t%s\t%.3f\t%s\n", h, f, s, k, b - a, p }' >>"$tmp/results.tsv"
}

# Before a first run: nothing installed, no file on a host or the controller.
fresh() {
  uninstall
  rm -rf "$tmp/hosts" "$tmp/fleet" "$tmp/minimal"
  mkdir -p "$tmp/minimal"
}

: >"$tmp/results.tsv"
n=0
for entry in $matrix; do
  IFS=/ read -r hosts forks strategy <<<"$entry"
  n=$((n + 1))
  [ -f "$tmp/inventory-$hosts.ini" ] || inventory "$hosts" >"$tmp/inventory-$hosts.ini"
  echo "$hosts hosts, forks $forks, strategy $strategy: first run (nothing installed)..." >&2
  fresh
  timed "first-$n" "$hosts" "$forks" "$strategy" "$root/deploy/ansible/playbooks/collect.yml"
  for r in $(seq "$runs"); do
    echo "$hosts hosts, forks $forks, strategy $strategy: steady-state and minimal runs, $r of $runs..." >&2
    timed "steady-$n-$r" "$hosts" "$forks" "$strategy" "$root/deploy/ansible/playbooks/collect.yml"
    if grep -Eq ' changed=[1-9]' "$tmp/steady-$n-$r.out"; then
      run_failed "$tmp/steady-$n-$r.out" "the steady-state run changed something"
    fi
    timed "minimal-$n-$r" "$hosts" "$forks" "$strategy" "$tmp/minimal.yml"
  done
done
# The controller's own size, for its figure per fork: a steady-state run of
# one host with one fork.
if [ -n "$memory_how" ]; then
  echo "the controller alone: one host, one fork..." >&2
  inventory 1 >"$tmp/inventory-1.ini"
  timed baseline-0 1 1 linear "$root/deploy/ansible/playbooks/collect.yml"
fi

machine="$(nproc) processors ($(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | sort -u | head -1)), \
$(($(sed -n 's/^MemTotal: *\([0-9]*\) kB/\1/p' /proc/meminfo) / 1024 / 1024)) GiB, Linux $(uname -r), \
$(ansible-playbook --version | head -1)"
python3 "$root/scripts/bench_fleet_report.py" "$tmp/results.tsv" "$runs" "$machine" "${memory_how:-not measured}"
