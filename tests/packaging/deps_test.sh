#!/bin/bash
# velmora_install (scripts/deps.sh) down the path only a fresh machine takes:
# dpkg-query, apt-get, systemctl, update-rc.d and sudo are stand-ins on PATH
# that report every package missing and record what they are asked. Every
# list the scripts pass goes through it, so a package name that breaks the
# shell or a service left running shows here, on any machine, in a second.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/bin"
# shellcheck source=tests/support/checks.sh
. "$root/tests/support/checks.sh"

# The stand-ins. apt-get records each call and, for install, whether the
# guard that keeps services from starting answers "no" (101) at that moment;
# it takes the options before the command, as velmora_apt_get passes them.
cat >"$tmp/bin/dpkg-query" <<'SH'
#!/bin/sh
echo "dpkg-query: no packages found matching $*" >&2
exit 1
SH
cat >"$tmp/bin/apt-get" <<'SH'
#!/bin/sh
echo "apt-get $*" >>"$FAKE_LOG"
echo "apt-get's own output"
while [ "$1" = -o ]; do shift 2; done
case "$1" in
  update) exit "${FAKE_UPDATE_STATUS:-0}" ;;
  install)
    guard=none
    if [ -x "$FAKE_POLICY" ]; then "$FAKE_POLICY"; guard=$?; fi
    echo "guard $guard" >>"$FAKE_LOG"
    exit "${FAKE_INSTALL_STATUS:-0}" ;;
esac
exit 2
SH
for tool in systemctl update-rc.d; do
  # shellcheck disable=SC2016  # (the stand-in's own $*)
  printf '#!/bin/sh\necho "%s $*" >>"$FAKE_LOG"\n' "$tool" >"$tmp/bin/$tool"
done
printf '#!/bin/sh\nexec "$@"\n' >"$tmp/bin/sudo"
# sleep waits no time; its third call ends the hold of the lock holder's
# process (hold, below), so that a wait is seen to go on, and then to end.
cat >"$tmp/bin/sleep" <<'SH'
#!/bin/sh
echo "sleep $*" >>"$FAKE_SLEEPS"
[ "$(wc -l <"$FAKE_SLEEPS")" -lt 3 ] || kill "$FAKE_HOLDER" 2>/dev/null
exit 0
SH
chmod +x "$tmp/bin"/*
export PATH="$tmp/bin:$PATH" FAKE_LOG="$tmp/log" FAKE_POLICY="$tmp/policy-rc.d" FAKE_SLEEPS="$tmp/sleeps" FAKE_HOLDER=
# The package manager's locks, as files of the test's own.
locks="$tmp/lock-frontend $tmp/lists-lock"
touch "$tmp/lock-frontend" "$tmp/lists-lock"
# Every apt-get waits for dpkg's lock, 10 minutes unless told.
apt="apt-get -o DPkg::Lock::Timeout=600"

# install PACKAGES...: velmora_install in a shell set as the scripts set theirs;
# prints its status, the log in $tmp/log.
install() {
  : >"$tmp/log"
  local status=0
  # shellcheck disable=SC1091  # (the script under test)
  (set -euo pipefail; . "$root/scripts/deps.sh"; velmora_policy_rc_d="$FAKE_POLICY"
   velmora_apt_locks="$locks"; velmora_install "$@") >"$tmp/out" 2>&1 || status=$?
  echo "$status"
}
installed() { sed -n "s/^$apt install -y -qq --no-install-recommends //p" "$tmp/log"; }

# Every list, one by one: all its packages asked for in one install.
# shellcheck disable=SC1091
lists="$(. "$root/scripts/deps.sh"; compgen -v | grep -E '^VELMORA_[A-Z0-9_]+_PACKAGES$')"
[ -n "$lists" ] || fail "scripts/deps.sh names no package list"
for list in $lists; do
  # shellcheck disable=SC1091
  # shellcheck disable=SC2086  # (a list of names)
  packages="$(. "$root/scripts/deps.sh"; echo ${!list})"
  # shellcheck disable=SC2086
  status="$(install $packages)"
  if [ "$status" = 0 ] && [ "$(installed)" = "$packages" ] && grep -qx "$apt update -qq" "$tmp/log"; then ok; else
    fail "$list: status $status, apt-get asked for '$(installed)', not '$packages'"; sed 's/^/  | /' "$tmp/out"
  fi
done

# The scripts install only through those lists, so the loop above saw every
# name (what follows the arguments, a redirection or a "||", is no name).
# shellcheck disable=SC2016  # (a $ to match)
literal="$(grep -nE '^\s*velmora_install\s' "$root"/scripts/*.sh |
           grep -vE 'velmora_install( \$VELMORA_[A-Z0-9_]+_PACKAGES)+( +(>|\|\|).*)?$' || true)"
if [ -z "$literal" ]; then ok; else fail "a script installs packages that are in no list of scripts/deps.sh: $literal"; fi

# Names the shell cannot take as identifiers, beside a service package: each
# case is "packages|what apt-get must be asked|the guard during install|systemctl's call".
while IFS='|' read -r packages want guard disabled; do
  rm -f "$FAKE_POLICY"
  # shellcheck disable=SC2086
  status="$(install $packages)"
  got_guard="$(sed -n 's/^guard //p' "$tmp/log")"
  got_disabled="$(sed -n 's/^systemctl //p' "$tmp/log")"
  if [ "$status" = 0 ] && [ "$(installed)" = "$want" ] && [ "$got_guard" = "$guard" ] &&
     [ "$got_disabled" = "$disabled" ] && [ ! -e "$FAKE_POLICY" ]; then ok; else
    fail "velmora_install $packages: status $status, installed '$(installed)', guard '$got_guard', systemctl '$got_disabled'$([ -e "$FAKE_POLICY" ] && echo ', guard left behind')"
    sed 's/^/  | /' "$tmp/out"
  fi
done <<'CASES'
g++ libcrypto++-dev wine32:i386 a.b+c|g++ libcrypto++-dev wine32:i386 a.b+c|none|
g++ openssh-server|g++ openssh-server|101|disable --quiet ssh.service ssh.socket
openssh-server|openssh-server|101|disable --quiet ssh.service ssh.socket
CASES

# A failed update or install is the caller's failure, and the guard still goes.
for case in "FAKE_UPDATE_STATUS=100" "FAKE_INSTALL_STATUS=100"; do
  rm -f "$FAKE_POLICY"
  # shellcheck disable=SC2163  # (the case is NAME=VALUE)
  status="$(export "$case"; install openssh-server)"
  if [ "$status" = 100 ] && [ ! -e "$FAKE_POLICY" ] &&
     grep -qx 'systemctl disable --quiet ssh.service ssh.socket' "$tmp/log"; then ok; else
    fail "with $case: status $status$([ -e "$FAKE_POLICY" ] && echo ', the guard was left behind')"
    sed 's/^/  | /' "$tmp/out"
  fi
done

# A guard the machine already has is the machine's: used, and left in place.
printf '#!/bin/sh\nexit 101\n' >"$FAKE_POLICY"
chmod 755 "$FAKE_POLICY"
status="$(install openssh-server)"
if [ "$status" = 0 ] && [ -x "$FAKE_POLICY" ] && grep -qx 'guard 101' "$tmp/log"; then ok; else
  fail "with a policy-rc.d already there: status $status$([ -e "$FAKE_POLICY" ] || echo ', and it was removed')"
fi

# A package manager that another process holds, as dpkg and apt hold their
# locks (fcntl): apt-get runs once it is free. Each case is "the lock held|
# VELMORA_APT_LOCK_TIMEOUT|the status|the line said (once)|what apt-get was
# asked", where PID stands for the holder's process.
# hold LOCK: a process that holds LOCK until it is killed, in $FAKE_HOLDER.
hold() {
  rm -f "$tmp/held" && mkfifo "$tmp/held"
  python3 "$root/tests/packaging/hold_lock.py" "$1" >"$tmp/held" &
  FAKE_HOLDER=$!
  read -r _ <"$tmp/held"
}
while IFS='|' read -r lock timeout want_status said want; do
  hold "$tmp/$lock"
  : >"$FAKE_SLEEPS"
  # shellcheck disable=SC2030  # (for this case alone)
  status="$(if [ -n "$timeout" ]; then export VELMORA_APT_LOCK_TIMEOUT="$timeout"; fi; install g++)"
  kill "$FAKE_HOLDER" 2>/dev/null || true
  said="${said//PID/$FAKE_HOLDER}"
  got="$(grep '^apt-get' "$tmp/log" | tr '\n' ';' || true)"
  if [ "$status" = "$want_status" ] && [ "$(grep -cxF "$said" "$tmp/out")" = 1 ] && [ "$got" = "$want" ]; then ok; else
    fail "with $lock held and VELMORA_APT_LOCK_TIMEOUT '$timeout': status $status, apt-get '$got'"
    sed 's/^/  | /' "$tmp/out"
  fi
  wait "$FAKE_HOLDER" 2>/dev/null || true
done <<CASES
lock-frontend||0|Waiting up to 600 s for the package manager: $tmp/lock-frontend is held by process PID (python3) (VELMORA_APT_LOCK_TIMEOUT=SECONDS changes the wait).|$apt update -qq;$apt install -y -qq --no-install-recommends g++;
lists-lock|30|0|Waiting up to 30 s for the package manager: $tmp/lists-lock is held by process PID (python3) (VELMORA_APT_LOCK_TIMEOUT=SECONDS changes the wait).|${apt%600}30 update -qq;${apt%600}30 install -y -qq --no-install-recommends g++;
lock-frontend|0|100|The package manager is still busy after 0 s: $tmp/lock-frontend is held by process PID (python3). Run this again once it is done, or wait longer with VELMORA_APT_LOCK_TIMEOUT=SECONDS.|
lists-lock|ten|2|VELMORA_APT_LOCK_TIMEOUT is a number of seconds, not 'ten'|
CASES
FAKE_HOLDER=

# With a log (scripts/run.sh's), the caller sees one line and the wait for a
# busy package manager, once; the log holds the rest, and the wait too.
hold "$tmp/lock-frontend"
: >"$FAKE_SLEEPS"
: >"$tmp/install.log"
status=0
# shellcheck disable=SC1091
(set -euo pipefail; . "$root/scripts/deps.sh"; velmora_install_log="$tmp/install.log"
 velmora_apt_locks="$locks"; velmora_install g++ cmake) >"$tmp/out" 2>"$tmp/err" || status=$?
kill "$FAKE_HOLDER" 2>/dev/null || true
wait "$FAKE_HOLDER" 2>/dev/null || true
said="Waiting up to 600 s for the package manager: $tmp/lock-frontend is held by process $FAKE_HOLDER (python3) (VELMORA_APT_LOCK_TIMEOUT=SECONDS changes the wait)."
if [ "$status" = 0 ] && [ ! -s "$tmp/out" ] &&
   [ "$(cat "$tmp/err")" = "installing 2 Debian packages (log: $tmp/install.log)…
$said" ] && [ "$(grep -cxF "$said" "$tmp/install.log")" = 1 ] &&
   [ "$(grep -cx "apt-get's own output" "$tmp/install.log")" = 2 ] && grep -qx 'Installing: g++ cmake' "$tmp/install.log"; then ok; else
  fail "velmora_install with a log: status $status"
  sed 's/^/  out | /' "$tmp/out"; sed 's/^/  err | /' "$tmp/err"; sed 's/^/  log | /' "$tmp/install.log"
fi
FAKE_HOLDER=

# Node.js: Debian's installed where node or npm is missing; a Node.js of
# the machine's own (NodeSource's carries npm inside) is left alone. The
# PATH holds the stand-ins and links to the few tools the install step
# runs, so that this machine's own node is out of sight.
mkdir "$tmp/tools"
for t in grep id env rm chmod tee cat sh stat; do ln -s "$(command -v "$t")" "$tmp/tools/$t"; done
for have in "node npm" "node" ""; do
  rm -rf "$tmp/nodebin" && mkdir "$tmp/nodebin"
  for t in $have; do printf '#!/bin/sh\n' >"$tmp/nodebin/$t"; chmod +x "$tmp/nodebin/$t"; done
  : >"$tmp/log"
  status=0
  # shellcheck disable=SC1091
  (set -euo pipefail; PATH="$tmp/nodebin:$tmp/bin:$tmp/tools"
   . "$root/scripts/deps.sh"; velmora_policy_rc_d="$FAKE_POLICY"; velmora_apt_locks="$locks"; velmora_install_node) >"$tmp/out" 2>&1 || status=$?
  want=""
  [ "$have" = "node npm" ] || want="nodejs npm"
  if [ "$status" = 0 ] && [ "$(installed)" = "$want" ]; then ok; else
    fail "velmora_install_node with ${have:-neither} on PATH: status $status, installed '$(installed)', not '$want'"
    sed 's/^/  | /' "$tmp/out"
  fi
done

checks_done "deps test"
