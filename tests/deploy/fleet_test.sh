#!/bin/bash
# Runs the fleet playbook (deploy/ansible/playbooks/collect.yml) over SSH
# against hosts that are network namespaces of this machine, each with its
# own sshd, address, port and host key, and checks what it leaves: every
# host's file, read back and checked; the fleet report; failed hosts
# reported without stopping the others; a second run that changes
# nothing; a stale file made anew; hosts
# where the seal key could reach a file refused, also with
# ANSIBLE_KEEP_REMOTE_FILES; a host that never answers failed alone, within
# its time limit; and the key in no output, log or file. Three
# hosts are Debian systems (this one), which take the .deb; one is an RPM
# system, which takes an RPM of the same program.
#
#   tests/deploy/fleet_test.sh [BUILD_DIR]     (as root; exit 77 = skipped)
#
# The namespaces share this machine's file system, so installing the package
# on a Debian "host" installs it here; it is removed again if it was not
# installed before. The RPM host has a /usr of its own (fleet_hosts.sh), in
# which rpm installs, gone with the host.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
# A key for trying the tool out, not the key of any real deployment.
key=TryOnly12345678

# shellcheck source=tests/support/checks.sh
. "$root/tests/support/checks.sh"
skip() { checks_skip "fleet test" "$@"; }
[ "$(id -u)" -eq 0 ] || skip "it needs root (network namespaces, sshd, installing the package)"
for tool in ansible-playbook ssh ssh-keygen ip cpack rpmbuild unshare nsenter python3 timeout; do
  command -v "$tool" >/dev/null || skip "$tool is missing (scripts/deps.sh installs it)"
done
# The hosts are this machine: they take the packages made for its kind.
case "$(uname -m)" in
  x86_64) deb_kind=velmora_deb rpm_kind=velmora_rpm_x86_64 ;;
  aarch64) deb_kind=velmora_deb_arm64 rpm_kind=velmora_rpm_aarch64 ;;
  *) skip "the play makes no package for this machine, $(uname -m)" ;;
esac
[ -x /usr/sbin/sshd ] || skip "/usr/sbin/sshd is missing (openssh-server)"
[ -x "$build/app/velmora-inspector" ] || { echo "no program in $build/app" >&2; exit 1; }
. "$root/tests/deploy/fleet_hosts.sh"
fleet_hosts_possible || skip "network namespaces are not available here"

tmp="$(mktemp -d /tmp/velmora-fleet.XXXXXX)"
chmod 700 "$tmp"
# Files elsewhere that are newer than this are searched for the key at the end.
touch "$tmp/started"
hosts=(web-01 web-02 web-03 rpm-09)
was_installed=0
dpkg-query -W -f='${Status}' velmora-inspector 2>/dev/null | grep -q "install ok installed" && was_installed=1

cleanup() {
  local status=$?
  set +e
  fleet_hosts_stop
  [ -n "$control" ] && rm -rf "$control" "$home/.ansible/velmora-planted-key-$$"
  if [ "$was_installed" = 0 ] && dpkg-query -W -f='${Status}' velmora-inspector 2>/dev/null | grep -q "ok installed"; then
    DEBIAN_FRONTEND=noninteractive timeout 300 apt-get remove -y -qq velmora-inspector >/dev/null
  fi
  rm -rf "$tmp"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

last="" control="" home=""
# On a failure, the output of the last playbook run goes with the message.
fail() { [ -n "$last" ] && tail -n 120 "$last" >&2; echo "FAIL: $*" >&2; exit 1; }

# ---- the package, built from this build tree
(cd "$build" && timeout 600 cpack -G DEB -B "$tmp/package" >"$tmp/cpack.log" 2>&1) || { cat "$tmp/cpack.log" >&2; fail "cpack"; }
deb="$(ls "$tmp"/package/velmora-inspector_*.deb)"
# ---- and an RPM of the same program, for the RPM host
# shellcheck source=scripts/build-info.sh
. "$root/scripts/build-info.sh"
version="$(velmora_build_value "$build" version)"
timeout 300 rpmbuild -bb --define "_topdir $tmp/rpmbuild" --define "_dbpath $tmp/rpmbuild/db" \
  --define "velmora_version $version" --define "velmora_program $build/app/velmora-inspector" \
  "$root/tests/deploy/fleet_test_package.spec" >"$tmp/rpmbuild.log" 2>&1 || { cat "$tmp/rpmbuild.log" >&2; fail "rpmbuild"; }
rpm="$(ls "$tmp"/rpmbuild/RPMS/*/"velmora-inspector-$version-1".*.rpm)"

# ---- four hosts: a namespace each, a veth pair to reach it, its own sshd;
# the fourth an RPM system
fleet_hosts_start "$tmp" 3 || fail "the test hosts did not start"
fleet_rpm_host_start "$tmp" 4 || fail "the RPM host did not start"
ok "four sshd, one per namespace, listening on 10.213.{1,2,3,4}.2"
# rpm_host COMMAND...: runs it in the RPM host's own file system.
rpm_host() { nsenter -t "$(fleet_host_pid 4)" -m -- "$@"; }

# ---- the inventory: the four hosts, and five that must fail alone
cat >"$tmp/inventory.ini" <<INV
[linux]
web-01 ansible_host=10.213.1.2 ansible_port=2201
web-02 ansible_host=10.213.2.2 ansible_port=2202
web-03 ansible_host=10.213.3.2 ansible_port=2203
rpm-09 ansible_host=10.213.4.2 ansible_port=2204
; no key for this host
nokey-04 ansible_host=10.213.3.2 ansible_port=2203 velmora_seal_key=''
; nothing listens there
gone-05 ansible_host=10.213.3.2 ansible_port=2299
; a key the inspector refuses
badkey-06 ansible_host=10.213.2.2 ansible_port=2202 velmora_seal_key=Short
; the key would be in a module file on the host: no pipelining for this
; host (it overrides the tasks' ansible_pipelining), or become with su
nopipe-07 ansible_host=10.213.1.2 ansible_port=2201 ansible_ssh_pipelining=false
su-08 ansible_host=10.213.1.2 ansible_port=2201 ansible_become=true ansible_become_method=su
; its Python never answers velmora_host (a stand-in that sleeps): it times
; out, alone (only the first run has it)
silent-10 ansible_host=10.213.1.2 ansible_port=2201 ansible_python_interpreter=$tmp/silent-python ansible_python3_interpreter=$tmp/silent-python

$(fleet_hosts_inventory_vars "$tmp")
; the hosts share this machine's disk: a folder each
velmora_remote_dir=$tmp/hosts/{{ inventory_hostname }}
INV
printf '{"sleep": 3600, "answer": {}, "pidfile": "%s/silent.pid"}\n' "$tmp" >"$tmp/silent-plan.json"
printf '#!/bin/sh\nexec /usr/bin/python3 %s %s "$@"\n' "$root/tests/deploy/standin_python.py" "$tmp/silent-plan.json" \
  >"$tmp/silent-python"
chmod 755 "$tmp/silent-python"

export ANSIBLE_HOME="$tmp/ansible-home" ANSIBLE_LOCAL_TEMP="$tmp/ansible-local"
export ANSIBLE_REMOTE_TEMP="$tmp/ansible-remote" ANSIBLE_SSH_CONTROL_PATH_DIR="$tmp/cp"
export ANSIBLE_LOG_PATH="$tmp/ansible.log" ANSIBLE_RETRY_FILES_ENABLED=false ANSIBLE_NOCOLOR=1
export ANSIBLE_COLLECTIONS_PATH="$root/deploy/collections"
export ANSIBLE_FORKS=8 ANSIBLE_HOST_KEY_CHECKING=true ANSIBLE_TIMEOUT=20 ANSIBLE_LOCALHOST_WARNING=false
: >"$tmp/ansible.cfg"
export ANSIBLE_CONFIG="$tmp/ansible.cfg"
fleet="$tmp/fleet"

# run NAME [ARGS...]: one playbook run, its output in $tmp/NAME.out; 0 or 4
# (a host unreachable) is what a run with gone-05 ends with.
run() {
  local name="$1" status=0
  shift
  last="$tmp/$name.out"
  (cd "$tmp" && HARDWARE_SEAL_KEY="$key" timeout 900 ansible-playbook -i "$tmp/inventory.ini" \
     "$root/deploy/ansible/playbooks/collect.yml" -e velmora_deb="$deb" -e "$deb_kind=$deb" -e "$rpm_kind=$rpm" \
     -e velmora_fleet_dir="$fleet" -e velmora_controller_program="$build/app/velmora-inspector" \
     -e velmora_host_timeout="$host_timeout" "$@") \
     >"$tmp/$name.out" 2>&1 || status=$?
  if [ "$status" != 0 ] && [ "$status" != 4 ]; then
    cat "$tmp/$name.out" >&2
    fail "ansible-playbook ($name) exited with $status"
  fi
}
# recap NAME HOST FIELD: that host's count in the run's recap.
recap() { sed -n "s/^$2 *:.* $3=\([0-9]*\).*/\1/p" "$tmp/$1.out"; }

# (the silent host has a run of its own, at the end)
host_timeout=20
run first --limit 'all:localhost:!silent-10'
for h in "${hosts[@]}"; do
  if [ "$(recap first "$h" failed)" != 0 ] || [ "$(recap first "$h" unreachable)" != 0 ]; then
    fail "$h failed in the first run"
  fi
  f="$fleet/$h.si"
  [ -s "$f" ] || fail "$h.si was not fetched"
  name="$("$build/app/velmora-inspector" --show "$f" --json | python3 "$root/tests/deploy/show_name.py")"
  [ "$name" = "$h" ] || fail "$h.si names the computer '$name'"
  HARDWARE_SEAL_KEY="$key" "$build/app/velmora-inspector" --check "$f" >/dev/null || fail "--check of $h.si"
done
ok "every host's file fetched, named after the host, read by --show and matched by --check"
dpkg-query -W -f='${Status} ${Version}' velmora-inspector | grep -q "install ok installed" ||
  fail "the package is not installed"
# The RPM host has no dpkg or apt, and what it runs is the program its rpm
# installed, of the version the play wants.
if rpm_host sh -c 'command -v dpkg || command -v apt' >/dev/null; then fail "the RPM host has dpkg or apt"; fi
[ "$(rpm_host rpm -q --queryformat '%{VERSION}' velmora-inspector)" = "$version" ] ||
  fail "rpm-09's rpm database has no velmora-inspector $version"
rpm_host rpm -V velmora-inspector || fail "the program on rpm-09 is not the one its RPM installed"
if compgen -G "$tmp/hosts/*/*.deb" >/dev/null || compgen -G "$tmp/hosts/*/*.rpm" >/dev/null; then
  fail "a copy of a package was left on a host"
fi
ok "the Debian hosts installed the .deb sent to them, the RPM host the RPM, and no copy of either is left there"
[ "$(recap first gone-05 unreachable)" = 1 ] || fail "gone-05 was not unreachable"
for h in nokey-04 badkey-06 nopipe-07 su-08; do
  [ "$(recap first "$h" rescued)" = 1 ] || fail "the failure of $h was not caught"
done
# The four hosts are this one machine: one sealed identity, flagged.
grep -q "4 of 4 inspected hosts share their sealed identity with another host of this run: web-01, web-02, web-03, rpm-09" \
  <(tr -s ' \n' '  ' <"$tmp/first.out") || fail "no summary line naming the four hosts that share one identity"
ok "the run's summary line says that the four hosts share one identity"

# ---- the report, in both forms; the hosts are this machine, so what it
# probes here is what each host's row must say
"$build/app/velmora-inspector" --probe --json >"$tmp/probe.json" || fail "--probe --json here"
python3 "$root/tests/deploy/fleet_report_check.py" "$fleet" "$tmp/probe.json" "$tmp/first.out" "${hosts[@]}"

# ---- a second run, at full verbosity, changes nothing
sums() { (cd "$fleet" && sha256sum ./*.si fleet-report.*; cd "$tmp/hosts" && sha256sum ./*/*.si); }
before="$(sums)"
run second -vvv --limit 'all:localhost:!silent-10'
for h in "${hosts[@]}" localhost; do
  [ "$(recap second "$h" changed)" = 0 ] || { grep -B2 -A8 "^changed: \[$h" "$tmp/second.out" >&2; fail "the second run changed $h"; }
done
[ "$(sums)" = "$before" ] || fail "the second run changed a file"
ok "a second run changed nothing (changed=0 on every host and the controller; same bytes)"

# ---- a file that no longer opens is made anew, and only that one
HARDWARE_SEAL_KEY=Other1234567890 "$build/app/velmora-inspector" --name web-02 --output "$tmp/hosts/web-02/web-02.si" >/dev/null
run third --limit 'all:localhost:!silent-10'
[ "$(recap third web-02 changed)" -ge 1 ] || fail "the stale file of web-02 was left"
for h in web-01 web-03 rpm-09; do
  [ "$(recap third "$h" changed)" = 0 ] || fail "the third run changed $h, whose file matches"
done
HARDWARE_SEAL_KEY="$key" "$build/app/velmora-inspector" --check "$fleet/web-02.si" >/dev/null || fail "web-02's new file does not match"
ok "a file that no longer matches is made anew and fetched; the others are left alone"

# ---- renew: every file made anew although it matches
run fourth -e renew=true --limit 'all:localhost:!silent-10'
for h in "${hosts[@]}"; do
  [ "$(recap fourth "$h" changed)" -ge 1 ] || fail "renew=true left $h alone"
done
ok "renew=true makes every file anew"

# ---- keep_remote_files: Ansible would keep every module file, the key's too
host_sums() { (cd "$tmp/hosts" && sha256sum ./*/*.si); }
before="$(host_sums)"
# First, that these hosts really keep module files then: a task without the key.
(cd "$tmp" && ANSIBLE_KEEP_REMOTE_FILES=1 timeout 300 ansible -i "$tmp/inventory.ini" web-01 \
   -m ansible.builtin.command -a true) >"$tmp/keep-probe.out" 2>&1 || { cat "$tmp/keep-probe.out" >&2; fail "ansible -m command with ANSIBLE_KEEP_REMOTE_FILES=1"; }
find "$tmp/ansible-remote" -name 'AnsiballZ_*' | grep -q . || fail "ANSIBLE_KEEP_REMOTE_FILES=1 kept no module file"
ANSIBLE_KEEP_REMOTE_FILES=1 run keep -vvv --limit 'all:localhost:!silent-10'
python3 "$root/tests/deploy/fleet_keep_files_check.py" "$fleet" "${hosts[@]}" badkey-06
[ "$(host_sums)" = "$before" ] || fail "a host's file changed although the run was refused"

# ---- a host that never answers, among good ones: it fails alone, past its
# time limit, and the run ends soon after with every row
started=$SECONDS
run silent --limit 'web-01,web-02,silent-10,localhost'
took=$((SECONDS - started))
if [ -f "$tmp/silent.pid" ]; then kill "$(cat "$tmp/silent.pid")" 2>/dev/null || true; fi
[ "$took" -lt $((host_timeout + 90)) ] || fail "the run with a silent host took $took s"
python3 "$root/tests/deploy/fleet_silent_check.py" "$fleet/fleet-report.json" "$host_timeout" ||
  fail "the silent host's report"
ok "a host that never answers failed alone (\"timed out after $host_timeout s\"): the run took $took s"

# ---- the key: in no output, log or file of the controller or the hosts. The
# hosts' remote temp folders are $tmp/ansible-remote (kept files included)
# and, by default, ~/.ansible/tmp of their ssh user; their inspector folders
# are in $tmp. In /tmp and /var/tmp, which other users share, only what
# Ansible makes there (ansible-*: become's temp folders, module payloads).
home="$(getent passwd root | cut -d: -f6)"
# key_files: the files that hold the key, one a line. Its status says
# nothing: grep fails when it finds none, and a file in the shared folders
# may go while it is read.
key_files() {
  {
    grep -r -a -l -F "$key" "$tmp" /var/log 2>/dev/null
    find /tmp /var/tmp -xdev -mindepth 1 -maxdepth 1 -name 'ansible*' -newer "$tmp/started" -print0 2>/dev/null |
      xargs -0 -r grep -r -a -l -F "$key" 2>/dev/null
    if [ -d "$home/.ansible" ]; then
      find "$home/.ansible" -xdev -type f -newer "$tmp/started" -print0 2>/dev/null |
        xargs -0 -r grep -a -l -F "$key" 2>/dev/null
    fi
  } || true
}
# Finding nothing passes, so first the search must find the key planted in
# each kind of place it looks in.
control="$(mktemp -d /tmp/ansible-velmora-control.XXXXXX)"
planted=("$tmp/planted-key" "$control/planted-key")
[ -d "$home/.ansible" ] && planted+=("$home/.ansible/velmora-planted-key-$$")
for f in "${planted[@]}"; do printf 'HARDWARE_SEAL_KEY=%s\n' "$key" >"$f"; done
found="$(key_files)"
missed=()
for f in "${planted[@]}"; do grep -qxF "$f" <<<"$found" || missed+=("$f"); done
rm -rf "${planted[@]}" "$control"
control=""
[ "${#missed[@]}" = 0 ] || fail "the search for the key does not find it in ${missed[*]}"
key_files >"$tmp/leaks"
if [ -s "$tmp/leaks" ]; then cat "$tmp/leaks" >&2; fail "the seal key appears in the files above"; fi
ok "the seal key appears in no output (two runs at -vvv), log, report or file of the controller or the hosts"
checks_done "fleet test"
