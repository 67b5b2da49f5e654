# shellcheck shell=bash
# Sourced by the fleet test and bench/fleet.py: test hosts that are
# network namespaces of this machine, each with its own sshd, address, port
# and host key, reached by root with a key of the run's own. Needs root.
#
#   fleet_hosts_start DIR N [SETUP [ARG]]
#                              hosts 1..N: 10.213.I.2, port 2200+I; writes
#                              DIR/client_key and DIR/known_hosts; SETUP
#                              runs in each host's namespaces (fleet_host_add)
#   fleet_rpm_host_start DIR I one more host, I (after fleet_hosts_start), that
#                              is an RPM system: see fleet_rpm_host_setup
#   fleet_host_pid I           the pid of host I's sshd, in its namespaces
#   fleet_hosts_inventory_vars DIR
#                              the inventory's [linux:vars] lines for them
#   fleet_hosts_stop           stops every sshd and removes the namespaces

fleet_namespaces=()
fleet_links=()
fleet_sshd_pids=()
fleet_made_run_sshd=0

# Whether this machine can make network namespaces at all.
fleet_hosts_possible() {
  local ns="velmora-probe-$$"
  ip netns add "$ns" 2>/dev/null || return 1
  ip netns del "$ns"
}

fleet_hosts_start() {
  local dir="$1" count="$2" setup="${3:-}" arg="${4:-}" i link owner
  # A namespace outlives "ip netns del" while anything still holds it, and
  # its veth pair with it: remove those that a run which is gone left.
  for link in $(ip -o link show | sed -n 's/^[0-9]*: \(vlf[0-9]*h[0-9]*\)@.*/\1/p'); do
    owner="${link#vlf}" owner="${owner%h*}"
    kill -0 "$owner" 2>/dev/null || ip link del "$link" 2>/dev/null || true
  done
  [ -d /run/sshd ] || { mkdir -p /run/sshd; fleet_made_run_sshd=1; }
  mkdir -p "$dir/cp"
  ssh-keygen -q -t ed25519 -N '' -C velmora-fleet-test -f "$dir/client_key"
  cp "$dir/client_key.pub" "$dir/authorized_keys"
  : >"$dir/known_hosts"
  for i in $(seq "$count"); do
    fleet_host_add "$dir" "$i" "$setup" "$arg"
  done
  for i in $(seq "$count"); do
    fleet_host_wait "$dir" "$i" || return 1
  done
}

# What makes host I an RPM system, run in its namespaces before its sshd:
# a mount namespace of its own, where /usr is an overlay (its upper layer
# on a tmpfs, gone with the namespace) without dpkg and apt, with a dnf (a
# stand-in that does nothing: only rpm installs), and with rpm's database in
# /usr/lib/sysimage/rpm as on Fedora, instead of the root's ~/.rpmdb that
# Debian's rpm uses. Its root file system is this machine's, so it shares
# the machine's identity with the other hosts; what it installs stays in
# its own /usr.
# shellcheck disable=SC2016  # (expanded by the host's own shell)
fleet_rpm_host_setup='set -e
mount -t tmpfs -o mode=0700 velmora-rpm-host "$1"
mkdir "$1/upper" "$1/work"
machine_usr="$(stat -c %d /usr)"
mount -t overlay velmora-rpm-host -o "lowerdir=/usr,upperdir=$1/upper,workdir=$1/work" /usr
# (what follows changes /usr: only ever the overlay)
[ "$(stat -c %d /usr)" != "$machine_usr" ]
rm -f /usr/bin/dpkg /usr/bin/dpkg-query /usr/bin/apt /usr/bin/apt-get
printf "#!/bin/sh\necho \"dnf: a stand-in of the fleet test, which installs nothing\" >&2\nexit 1\n" >/usr/bin/dnf
chmod 755 /usr/bin/dnf
echo "%_dbpath /usr/lib/sysimage/rpm" >/usr/lib/rpm/macros.d/macros.velmora-fleet-test'

fleet_rpm_host_start() {
  local dir="$1" i="$2"
  mkdir -p "$dir/rpm-host-$i"
  fleet_host_add "$dir" "$i" "$fleet_rpm_host_setup" "$dir/rpm-host-$i"
  fleet_host_wait "$dir" "$i"
}

fleet_host_pid() {
  echo "${fleet_sshd_pids[$(($1 - 1))]}"
}

# fleet_host_add DIR I SETUP [ARG]: host I's namespace, veth pair and sshd;
# SETUP (a script, or '') runs in the host's namespaces, with ARG, first.
fleet_host_add() {
  local dir="$1" i="$2" setup="$3" arg="${4:-}" ns addr port host_dir
  ns="velmora-fleet-$$-$i" addr="10.213.$i.2" port="$((2200 + i))" host_dir="$dir/sshd-$i"
  ip netns add "$ns"
  fleet_namespaces+=("$ns")
  ip link add "vlf$$h$i" type veth peer name "vlf$$n$i"
  fleet_links+=("vlf$$h$i")
  ip link set "vlf$$n$i" netns "$ns"
  ip addr add "10.213.$i.1/30" dev "vlf$$h$i"
  ip link set "vlf$$h$i" up
  ip -n "$ns" addr add "$addr/30" dev "vlf$$n$i"
  ip -n "$ns" link set "vlf$$n$i" up
  ip -n "$ns" link set lo up
  mkdir -p "$host_dir"
  ssh-keygen -q -t ed25519 -N '' -f "$host_dir/host_key"
  echo "[$addr]:$port $(cut -d' ' -f1,2 "$host_dir/host_key.pub")" >>"$dir/known_hosts"
  cat >"$host_dir/sshd_config" <<CONF
ListenAddress $addr:$port
HostKey $host_dir/host_key
PidFile $host_dir/sshd.pid
AuthorizedKeysFile $dir/authorized_keys
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
MaxStartups 100
Subsystem sftp /usr/lib/openssh/sftp-server
CONF
  # (its output is in its log: sessions it forks must not hold the
  # caller's standard output open. The setup's mounts are private to the
  # mount namespace that unshare makes, and go with its last process.)
  # shellcheck disable=SC2016  # (the host's own shell expands them)
  ip netns exec "$ns" unshare -m --propagation private /bin/sh -c \
    "${setup:+$setup
}"'exec /usr/sbin/sshd -D -f "$0/sshd_config" -E "$0/sshd.log"' "$host_dir" "$arg" \
    </dev/null >/dev/null 2>"$host_dir/setup.log" &
  fleet_sshd_pids+=($!)
}

fleet_host_wait() {
  local dir="$1" i="$2"
  for _ in $(seq 100); do
    timeout 2 bash -c "</dev/tcp/10.213.$i.2/$((2200 + i))" 2>/dev/null && return 0
    sleep 0.1
  done
  cat "$dir/sshd-$i/setup.log" "$dir/sshd-$i/sshd.log" >&2 2>/dev/null
  echo "sshd of host $i did not start listening" >&2
  return 1
}

fleet_hosts_inventory_vars() {
  local dir="$1"
  cat <<INV
[linux:vars]
ansible_user=root
ansible_ssh_private_key_file=$dir/client_key
ansible_ssh_common_args='-o UserKnownHostsFile=$dir/known_hosts -o StrictHostKeyChecking=yes -o ConnectTimeout=10'
ansible_python_interpreter=/usr/bin/python3
INV
}

fleet_hosts_stop() {
  local pid ns link
  for pid in "${fleet_sshd_pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${fleet_sshd_pids[@]}"; do timeout 10 tail --pid="$pid" -f /dev/null 2>/dev/null; done
  # The sessions sshd forked (Ansible keeps its connections open) live on
  # without it, and keep the namespace alive.
  for ns in "${fleet_namespaces[@]}"; do ip netns pids "$ns" 2>/dev/null | xargs -r kill 2>/dev/null; done
  for link in "${fleet_links[@]}"; do ip link del "$link" 2>/dev/null; done
  for ns in "${fleet_namespaces[@]}"; do ip netns del "$ns" 2>/dev/null; done
  fleet_sshd_pids=() fleet_links=() fleet_namespaces=()
  [ "$fleet_made_run_sshd" = 1 ] && rmdir /run/sshd 2>/dev/null
  return 0
}
