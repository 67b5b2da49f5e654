# shellcheck shell=bash
# Sourced by the build scripts: installs the Debian packages the project needs.
# Runs apt-get only when something is missing, as root or through sudo,
# once the package manager is free. Where velmora_install_log names a file
# (scripts/run.sh sets it), apt's output goes there: the user sees one line,
# and the messages meant for them (velmora_say).

# (python3 runs scripts/steps.py, run.sh's steps after the install.)
# shellcheck disable=SC2034  # (the scripts that source this file use both lists)
VELMORA_BUILD_PACKAGES="cmake g++ make pkg-config libcrypto++-dev libblkid-dev libcli11-dev nlohmann-json3-dev
  libqrencode-dev zlib1g-dev qt6-base-dev qt6-qpa-plugins qt6-translations-l10n fonts-dejavu-core python3"
# shellcheck disable=SC2034
VELMORA_TEST_PACKAGES="clang-format ansible ansible-lint libgtest-dev libgmock-dev libbenchmark-dev libpugixml-dev dpkg-dev locales
  clang-14 libclang-rt-14-dev lintian shellcheck appstream desktop-file-utils mmdebstrap xvfb xauth xdotool
  ansible-core python3-apt openssh-server openssh-client iproute2 attr acl rpm strace zbar-tools"

# Where velmora_install sends apt's output, when not to standard error.
velmora_install_log=""

# velmora_say MESSAGE...: a line for the user, on standard error; inside
# velmora_install with a log, where standard error is that log, on the
# caller's standard error (3) too.
velmora_say() {
  echo "$*" >&2
  [ -z "$velmora_install_log" ] || echo "$*" >&3
}

# Runs a command as root: directly when we are root, through sudo otherwise.
velmora_sudo() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# The Windows build's packages: the cross compilers and packers, then what
# its tests need, then each Wine path's own (windows-build.sh).
# shellcheck disable=SC2034
VELMORA_WINDOWS_PACKAGES="g++-mingw-w64-i686-posix mingw-w64-i686-dev dpkg-dev googletest wixl msitools osslsigncode
  libz-mingw-w64-dev python3 gir1.2-libmsi-1.0 python3-gi fakeroot"
# shellcheck disable=SC2034
VELMORA_WINDOWS_TEST_PACKAGES="openssl locales xvfb xauth xdotool imagemagick x11-utils openbox"
# shellcheck disable=SC2034
VELMORA_WINE32_PACKAGES="wine wine32:i386"
# shellcheck disable=SC2034
VELMORA_WINE64_PACKAGES="g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev wine64"

# The Linux packages beyond build/'s (linux-build.sh): the static program's
# RPM and its checks, then the ARM64 cross build's (dpkg's arm64
# architecture), then what its tests add.
# shellcheck disable=SC2034
VELMORA_LINUX_PACKAGES="rpm rpmlint lintian file binutils python3 util-linux"
# shellcheck disable=SC2034
VELMORA_ARM64_PACKAGES="g++-aarch64-linux-gnu libc6-dev:arm64 libcrypto++-dev:arm64 libblkid-dev:arm64 libqrencode-dev:arm64
  zlib1g-dev:arm64 qemu-user-static"
# shellcheck disable=SC2034
VELMORA_ARM64_TEST_PACKAGES="libgtest-dev:arm64 libgmock-dev:arm64"

# The bills of materials (packaging/sbom/): Node.js runs the CycloneDX
# library, which npm installs from its lock; velmora_install_node installs
# them. A release (release.sh) also compares two builds with diffoscope,
# and builds the fleet playbook's collection with ansible-galaxy.
# shellcheck disable=SC2034
VELMORA_SBOM_PACKAGES="nodejs npm"
# shellcheck disable=SC2034
VELMORA_RELEASE_PACKAGES="diffoscope-minimal ansible-core"

# The other scripts' own: fuzz.sh, screenshot.sh, and the benchmarks'
# bench/bench.sh and the fleet benchmark.
# shellcheck disable=SC2034
VELMORA_FUZZ_PACKAGES="clang-14 libclang-rt-14-dev python3"
# shellcheck disable=SC2034
VELMORA_BENCH_PACKAGES="libbenchmark-dev libpugixml-dev hyperfine time python3"
# shellcheck disable=SC2034
VELMORA_FLEET_BENCH_PACKAGES="ansible-core openssh-server openssh-client iproute2 python3"
# shellcheck disable=SC2034
VELMORA_SCREENSHOT_PACKAGES="xvfb xauth xdotool imagemagick x11-utils openbox"

# Where invoke-rc.d asks whether it may start a service.
velmora_policy_rc_d=/usr/sbin/policy-rc.d

# The services that installing a package would start and enable (the tests
# run sshd instances of their own), looked up by the package's exact name:
# the machine is left with no service it did not have.
velmora_services_of() {
  case "$1" in
    openssh-server) echo "ssh.service ssh.socket" ;;
  esac
}

# Node.js and npm: Debian's, unless the machine has a Node.js of its own
# (NodeSource's carries npm inside, and Debian's npm would replace it).
velmora_install_node() {
  command -v node >/dev/null && command -v npm >/dev/null && return 0
  # shellcheck disable=SC2086
  velmora_install $VELMORA_SBOM_PACKAGES
}

# The package manager's locks: dpkg's (its front end's first), those of
# apt's download cache and of its lists (apt-get update takes only the
# last, and fails at once where another holds it).
velmora_apt_locks="/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/cache/apt/archives/lock /var/lib/apt/lists/lock"

# Prints "LOCK is held by process PID (NAME)" for the first of the locks
# that a process holds, from /proc/locks, which every user can read.
velmora_apt_lock_holder() {
  local lock dev ino id type pid file name
  for lock in $velmora_apt_locks; do
    read -r dev ino < <(stat -c '%d %i' "$lock" 2>/dev/null) || continue
    # (/proc/locks names the file by its device's major:minor in hex and its inode.)
    id="$(printf '%02x:%02x:%s' $(((dev >> 8 & 0xfff) | (dev >> 32 & ~0xfff))) \
          $(((dev & 0xff) | (dev >> 12 & ~0xff))) "$ino")"
    # (A waiter's line has "->" where the holder's has its kind.)
    while read -r _ type _ _ pid file _; do
      case "$type" in POSIX | OFDLCK) ;; *) continue ;; esac
      [ "$file" = "$id" ] || continue
      if [ "$pid" -gt 0 ] 2>/dev/null; then
        name="$(cat "/proc/$pid/comm" 2>/dev/null || true)"
        echo "$lock is held by process $pid${name:+ ($name)}"
      else
        echo "$lock is held by another process"
      fi
      return 0
    done </proc/locks
  done
}

# velmora_apt_get ARGS...: apt-get ARGS as root once no other process holds
# the package manager's locks (a fresh machine runs its own updates right
# after boot). Waits up to VELMORA_APT_LOCK_TIMEOUT seconds (10 minutes),
# saying once for what; apt-get itself waits as long (DPkg::Lock::Timeout)
# should another take dpkg's lock in between. A run that fails while another
# holds a lock (apt-get update does not wait) is run again once it is free.
velmora_apt_get() {
  local timeout="${VELMORA_APT_LOCK_TIMEOUT:-600}" start=$SECONDS said=0 holder status
  [[ "$timeout" =~ ^[0-9]{1,7}$ ]] ||
    { velmora_say "VELMORA_APT_LOCK_TIMEOUT is a number of seconds, not '$timeout'"; return 2; }
  while :; do
    holder="$(velmora_apt_lock_holder)"
    if [ -n "$holder" ]; then
      if [ $((SECONDS - start)) -ge "$timeout" ]; then
        velmora_say "The package manager is still busy after $timeout s: $holder." \
                    "Run this again once it is done, or wait longer with VELMORA_APT_LOCK_TIMEOUT=SECONDS."
        return 100
      fi
      [ "$said" = 1 ] || velmora_say "Waiting up to $timeout s for the package manager: $holder" \
                                     "(VELMORA_APT_LOCK_TIMEOUT=SECONDS changes the wait)."
      said=1
      sleep 1
      continue
    fi
    status=0
    velmora_sudo env DEBIAN_FRONTEND=noninteractive \
      apt-get -o DPkg::Lock::Timeout="$timeout" "$@" || status=$?
    [ "$status" != 0 ] && [ -n "$(velmora_apt_lock_holder)" ] && continue
    return "$status"
  done
}

# velmora_install PACKAGES...: installs those of PACKAGES that are missing.
velmora_install() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ -z "$velmora_install_log" ]; then
    velmora_install_missing "${missing[@]}"
    return
  fi
  echo "installing ${#missing[@]} Debian package$([ ${#missing[@]} = 1 ] || echo s)" \
       "(log: $velmora_install_log)…" >&2
  velmora_install_missing "${missing[@]}" 3>&2 >>"$velmora_install_log" 2>&1
}

velmora_install_missing() {
  local missing=("$@") services=() policy_made=0 p unit
  echo "Installing: ${missing[*]}" >&2
  for p in "${missing[@]}"; do
    # shellcheck disable=SC2207  # (a list of unit names)
    services+=($(velmora_services_of "$p"))
  done
  # invoke-rc.d asks policy-rc.d before it starts a service: 101 is "no".
  if [ ${#services[@]} -gt 0 ] && [ ! -e "$velmora_policy_rc_d" ]; then
    velmora_say "Installing with services held back ($velmora_policy_rc_d, removed after): ${services[*]}"
    printf '#!/bin/sh\nexit 101\n' | velmora_sudo tee "$velmora_policy_rc_d" >/dev/null
    velmora_sudo chmod 755 "$velmora_policy_rc_d"
    policy_made=1
  fi
  local status=0
  velmora_apt_get update -qq || status=$?
  if [ "$status" = 0 ]; then
    velmora_apt_get install -y -qq --no-install-recommends "${missing[@]}" >&2 || status=$?
  fi
  [ "$policy_made" = 1 ] && velmora_sudo rm -f "$velmora_policy_rc_d"
  # Installing enabled them for the next boot: not any more.
  if [ ${#services[@]} -gt 0 ] && command -v systemctl >/dev/null; then
    velmora_sudo systemctl disable --quiet "${services[@]}" >/dev/null 2>&1 || true
  fi
  if [ ${#services[@]} -gt 0 ] && command -v update-rc.d >/dev/null; then
    for unit in "${services[@]}"; do
      if [ -e "/etc/init.d/${unit%.*}" ]; then
        velmora_sudo update-rc.d "${unit%.*}" disable >/dev/null 2>&1 || true
      fi
    done
  fi
  return "$status"
}
