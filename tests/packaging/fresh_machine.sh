#!/bin/bash
# The README's two commands on a fresh Debian 12 machine: a minimal system
# (mmdebstrap, minbase) that has none of the project's packages gets the
# checkout's tracked files, nothing built, in /root/velmora (/root: mode
# 0700). There scripts/run.sh installs (while another process holds dpkg's
# lock for 20 s), builds and runs a batch inspection, saying one line per
# step, then --version, and --show reads the file back; the seal key test,
# which runs the program as nobody, passes on that build; then the install
# stage of scripts/test.sh, that of scripts/windows-build.sh
# on each Wine path this machine can run, and that of scripts/linux-build.sh,
# each stopped by VELMORA_INSTALL_ONLY=1 where a full run would go on to
# build.
# Prints how long each step took. Needs root.
# Usage: fresh_machine.sh
set -euo pipefail
src="$(cd "$(dirname "$0")/../.." && pwd)"
# shellcheck source=tests/packaging/debian_root.sh
. "$(dirname "$0")/debian_root.sh"
velmora_root_or_skip
work="$(mktemp -d "${TMPDIR:-/var/tmp}/velmora-fresh.XXXXXX")"
root="$work/root"
trap 'rm -rf --one-file-system "$work"' EXIT

# shellcheck source=tests/support/checks.sh
. "$(dirname "$0")/../support/checks.sh"
# step NAME COMMAND...: COMMAND in the system, its output in $work/NAME.log
# (shown when it fails), and the time it took.
step() {
  local name="$1" start status=0
  shift
  start=$SECONDS
  velmora_inside "$root" "$@" >"$work/$name.log" 2>&1 || status=$?
  echo "step $name: $((SECONDS - start)) s, status $status"
  [ "$status" = 0 ] || { sed 's/^/  | /' "$work/$name.log" | tail -40; return 1; }
}

start=$SECONDS
velmora_make_root "$root"
echo "step debian: $((SECONDS - start)) s (a minbase Debian 12 in $root)"

# What a clone holds: the tracked files as they stand in the work tree, in
# root's home as a new root user clones, which other users cannot enter
# (mode 0700, as Debian makes it).
clone=/root/velmora
chmod 700 "$root/root"
mkdir "$root$clone"
(cd "$src" && git ls-files -z | while IFS= read -r -d '' f; do
   { [ -e "$f" ] || [ -L "$f" ]; } && printf '%s\0' "$f"
 done | tar --null -T - -cf -) | tar -C "$root$clone" -xf -
echo "copied $(find "$root$clone" -type f | wc -l) tracked files to $clone (in /root, mode $(stat -c %a "$root/root"))"

# The first run meets a busy package manager, as on a cloud machine that
# runs its own updates right after boot: another process holds dpkg's
# front-end lock (fcntl, as apt does; perl is in every Debian) for the
# run's first 20 s. The install waits, saying so once.
cat >"$root/tmp/busy-run.sh" <<'SH'
set -e
mkfifo /tmp/held
perl -MFcntl -e 'open(my $f, ">>", $ARGV[0]) or die "$ARGV[0]: $!";
  fcntl($f, F_SETLK, pack("s s x![q] q q i x![q]", F_WRLCK, SEEK_SET, 0, 0, 0)) or die "lock: $!";
  $| = 1; print "held\n"; sleep 20' /var/lib/dpkg/lock-frontend >/tmp/held &
read -r _ </tmp/held
cd "$1" && shift && exec scripts/run.sh "$@"
SH
key=TryOnly12345678
waiting='^Waiting up to 600 s for the package manager: /var/lib/dpkg/lock-frontend is held by process [0-9]* (perl)'
if step run-batch env HARDWARE_SEAL_KEY=$key sh /tmp/busy-run.sh "$clone" --name fresh-debian --description minbase --output /tmp/fresh.si &&
   [ -s "$root/tmp/fresh.si" ]; then
  ok "scripts/run.sh installs, builds and writes a file"
else
  fail "scripts/run.sh with a batch run"
fi
if [ "$(grep -c "$waiting" "$work/run-batch.log")" = 1 ]; then
  ok "scripts/run.sh waited for the package manager, saying so once"
else
  fail "scripts/run.sh with dpkg's lock held: $(grep -c "$waiting" "$work/run-batch.log") lines say it waits, not 1"
fi
# It says one line per step, the build's progress and the program's own
# output; apt's and the compiler's output is in the log that it names.
runlog="$clone/build-release/run.log"
if grep -qx "installing [0-9]* Debian packages (log: $runlog)…" "$work/run-batch.log" &&
   ! grep -q 'Building CXX object' "$work/run-batch.log" && grep -q 'Building CXX object' "$root$runlog"; then
  ok "scripts/run.sh said $(wc -l <"$work/run-batch.log") lines, the build's $(wc -l <"$root$runlog") in $runlog"
else
  fail "scripts/run.sh's steps: $(wc -l <"$work/run-batch.log") lines, not one per step (or no log in $runlog)"
fi
if step run-version sh -c "cd $clone && scripts/run.sh --version" && grep -q '^velmora-inspector [0-9]' "$work/run-version.log"; then
  ok "scripts/run.sh --version: $(grep '^velmora-inspector ' "$work/run-version.log")"
else
  fail "scripts/run.sh --version"
fi
if step show "$clone/build-release/app/velmora-inspector" --show /tmp/fresh.si && grep -q 'fresh-debian' "$work/show.log"; then
  ok "--show reads the file back"
else
  fail "--show did not show the computer's name"
fi
# The test that runs the program as another user (nobody), from the clone
# that nobody cannot enter: it runs a copy of its own, and passes.
if step seal-key bash "$clone/tests/app/cli/key_memory.sh" "$clone/build-release/app/velmora-inspector"; then
  ok "the seal key test, which runs the program as nobody, passes in a clone in /root"
else
  fail "the seal key test in a clone in /root"
fi

if step test-install env VELMORA_INSTALL_ONLY=1 bash "$clone/scripts/test.sh" &&
   grep -q 'the build and test packages are installed' "$work/test-install.log"; then
  ok "the install stage of scripts/test.sh"
else
  fail "the install stage of scripts/test.sh"
fi
# A service package came with it (openssh-server): nothing runs or starts at boot.
enabled="$(find "$root/etc/systemd/system" "$root"/etc/rc[2-5].d -name '*ssh*' \( -path '*.wants/*' -o -name 'S*' \) 2>/dev/null || true)"
if [ -z "$enabled" ] && [ ! -e "$root/usr/sbin/policy-rc.d" ]; then
  ok "sshd is installed, not enabled, and the guard is gone"
else
  fail "after the install: enabled ${enabled:-nothing}$([ -e "$root/usr/sbin/policy-rc.d" ] && echo ', policy-rc.d left behind')"
fi

# The bills of materials' library on Debian's own Node.js (18), which the
# install stage brought: npm ci installs the lock's packages and the
# validator runs. (The host's CAs go in: a network that inspects TLS has
# its own CA there.)
cp /etc/ssl/certs/ca-certificates.crt "$root/tmp/host-ca.crt" 2>/dev/null || true
printf '{"bomFormat": "CycloneDX", "specVersion": "1.6", "version": 1}\n' >"$root/tmp/minimal.cdx.json"
# shellcheck disable=SC2016  # (the inner shell's $1)
if step sbom-tool env NODE_EXTRA_CA_CERTS=/tmp/host-ca.crt bash -c \
     'node --version && . "$1/packaging/sbom/tool.sh" && velmora_sbom_tool /tmp/sbom-tool &&
      velmora_sbom /tmp/sbom-tool validate /tmp/minimal.cdx.json' _ "$clone" &&
   grep -q '^valid CycloneDX 1.6' "$work/sbom-tool.log"; then
  ok "the CycloneDX library installs and validates on $(head -1 "$work/sbom-tool.log")"
else
  fail "the CycloneDX library on Debian's Node.js"
fi

# The Windows stage chooses its Wine path as a full run does; the other
# path is then installed by VELMORA_WINE (32-bit Wine installs, though it
# cannot run, where the kernel refuses 32-bit programs).
if step windows-install env TEST=1 VELMORA_INSTALL_ONLY=1 bash "$clone/scripts/windows-build.sh" &&
   bits="$(sed -n "s/.*the Windows build's packages are installed, with its tests' for \([0-9]*\)-bit Wine.*/\1/p" "$work/windows-install.log")" &&
   [ -n "$bits" ]; then
  ok "the install stage of scripts/windows-build.sh chose $bits-bit Wine, as a full run here would"
  other=$((bits == 32 ? 64 : 32))
  if step "windows$other-install" env TEST=1 VELMORA_INSTALL_ONLY=1 VELMORA_WINE=$other bash "$clone/scripts/windows-build.sh"; then
    ok "the install stage of scripts/windows-build.sh with VELMORA_WINE=$other"
  else
    fail "the install stage of scripts/windows-build.sh with VELMORA_WINE=$other"
  fi
else
  fail "the install stage of scripts/windows-build.sh"
fi
for package in wine32:i386 wine64 g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wixl osslsigncode; do
  if velmora_inside "$root" dpkg-query -W "$package" >/dev/null 2>&1; then ok "$package is installed"; else fail "$package is not installed"; fi
done
# The Linux builds' stage: the arm64 architecture added, its libraries,
# the cross compiler and QEMU installed.
if step linux-install env TEST=1 VELMORA_INSTALL_ONLY=1 bash "$clone/scripts/linux-build.sh" &&
   velmora_inside "$root" dpkg --print-foreign-architectures | grep -qx arm64; then
  ok "the install stage of scripts/linux-build.sh, with dpkg's arm64 architecture"
else
  fail "the install stage of scripts/linux-build.sh"
fi
for package in rpm rpmlint g++-aarch64-linux-gnu qemu-user-static libcrypto++-dev:arm64 libblkid-dev:arm64 libgtest-dev:arm64; do
  if velmora_inside "$root" dpkg-query -W "$package" >/dev/null 2>&1; then ok "$package is installed"; else fail "$package is not installed"; fi
done
if velmora_inside "$root" apt-get source --print-uris libcrypto++ >/dev/null 2>&1; then
  ok "Crypto++'s source package is within reach of apt-get source"
else
  fail "apt-get source cannot find Crypto++'s source package"
fi

echo "step all: $((SECONDS - start)) s"
checks_done "fresh machine test"
