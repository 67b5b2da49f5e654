# shellcheck shell=bash
# Sourced by the build scripts: installs the Debian packages the project needs.
# Runs apt-get only when something is missing, as root or through sudo.

# shellcheck disable=SC2034  # (the scripts that source this file use both lists)
VELMORA_BUILD_PACKAGES="cmake g++ make pkg-config libcrypto++-dev libblkid-dev libcli11-dev nlohmann-json3-dev
  qt6-base-dev qt6-qpa-plugins qt6-translations-l10n fonts-dejavu-core"
# shellcheck disable=SC2034
VELMORA_TEST_PACKAGES="clang-format ansible ansible-lint libgtest-dev libgmock-dev libbenchmark-dev libpugixml-dev dpkg-dev locales
  clang-14 libclang-rt-14-dev lintian shellcheck appstream desktop-file-utils mmdebstrap xvfb xauth xdotool
  ansible-core python3-apt openssh-server openssh-client iproute2 attr acl"

# Runs a command as root: directly when we are root, through sudo otherwise.
velmora_sudo() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Packages whose installation would start and enable a system service (the
# tests run sshd instances of their own), with the services: the machine is
# left with no service it did not have.
VELMORA_SERVICES_OF_openssh_server="ssh.service ssh.socket"

velmora_install() {
  local missing=() services=() policy_made=0
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}" >&2
  for p in "${missing[@]}"; do
    local var="VELMORA_SERVICES_OF_${p//-/_}"
    # shellcheck disable=SC2206  # (a list of unit names)
    [ -n "${!var:-}" ] && services+=(${!var})
  done
  # invoke-rc.d asks policy-rc.d before it starts a service: 101 is "no".
  if [ ${#services[@]} -gt 0 ] && [ ! -e /usr/sbin/policy-rc.d ]; then
    echo "Installing with services held back (/usr/sbin/policy-rc.d, removed after): ${services[*]}" >&2
    printf '#!/bin/sh\nexit 101\n' | velmora_sudo tee /usr/sbin/policy-rc.d >/dev/null
    velmora_sudo chmod 755 /usr/sbin/policy-rc.d
    policy_made=1
  fi
  velmora_sudo apt-get update -qq
  local status=0
  velmora_sudo env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2 || status=$?
  [ "$policy_made" = 1 ] && velmora_sudo rm -f /usr/sbin/policy-rc.d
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
