# Sourced by the build scripts: installs the Debian packages the project needs.
# Runs apt-get only when something is missing, as root or through sudo.

VELMORA_BUILD_PACKAGES="cmake g++ make pkg-config libcrypto++-dev libblkid-dev libcli11-dev
  qt6-base-dev qt6-qpa-plugins qt6-translations-l10n fonts-dejavu-core"
VELMORA_TEST_PACKAGES="libgtest-dev libgmock-dev libbenchmark-dev libpugixml-dev dpkg-dev locales
  clang-14 libclang-rt-14-dev lintian appstream desktop-file-utils mmdebstrap xvfb xauth xdotool"

velmora_install() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}" >&2
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}
