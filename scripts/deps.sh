# shellcheck shell=bash
# Sourced by the build scripts: installs the Debian packages the project needs.
# Runs apt-get only when something is missing, as root or through sudo.

# shellcheck disable=SC2034  # (the scripts that source this file use both lists)
VELMORA_BUILD_PACKAGES="cmake g++ make pkg-config libcrypto++-dev libblkid-dev libcli11-dev nlohmann-json3-dev
  qt6-base-dev qt6-qpa-plugins qt6-translations-l10n fonts-dejavu-core"
# shellcheck disable=SC2034
VELMORA_TEST_PACKAGES="ansible ansible-lint libgtest-dev libgmock-dev libbenchmark-dev libpugixml-dev dpkg-dev locales
  clang-14 libclang-rt-14-dev lintian shellcheck appstream desktop-file-utils mmdebstrap xvfb xauth xdotool
  ansible-core python3-apt openssh-server openssh-client iproute2 attr acl"

# Runs a command as root: directly when we are root, through sudo otherwise.
velmora_sudo() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

velmora_install() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}" >&2
  velmora_sudo apt-get update -qq
  velmora_sudo env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}
