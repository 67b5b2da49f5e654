# shellcheck shell=bash
# Sourced by the tests that work in a fresh Debian 12 system: telling
# whether one can be made here, making one (mmdebstrap, minbase, from this
# machine's own Debian mirrors), and running commands in it.

# Exits with 77, saying why, where no system can be made and entered here.
velmora_root_or_skip() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: making and entering a Debian system needs root"
    exit 77
  fi
  # The system is entered in a mount namespace of its own, which unshare
  # makes private from / down; where / is not a mount point (some
  # containers) that fails.
  local why
  if ! why="$(unshare --mount true 2>&1)"; then
    echo "SKIP: no mount namespace can be made here (unshare: ${why:-failed})"
    exit 77
  fi
}

# velmora_make_root DIR: a minimal Debian 12 in DIR, made afresh.
velmora_make_root() {
  local mirrors=() f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && grep -qE '^Types:.*\bdeb\b' "$f" && mirrors+=("$f")
  done
  [ -f /etc/apt/sources.list ] && grep -qE '^deb ' /etc/apt/sources.list && mirrors+=(/etc/apt/sources.list)
  mmdebstrap --quiet --variant=minbase --mode=root \
    --aptopt='Acquire::Check-Valid-Until "false"' --aptopt='Acquire::Languages "none"' \
    bookworm "$1" "${mirrors[@]}" >/dev/null
}

# velmora_inside_exec DIR COMMAND...: COMMAND in the system in DIR, with a
# clean environment and /proc, /dev and the X socket folder of this
# machine. The mounts and processes live in namespaces of their own and go
# with them. velmora_inside does the same in a subshell.
velmora_inside_exec() {
  # shellcheck disable=SC2016  # (expanded by the inner shell)
  exec unshare --mount --pid --fork --kill-child sh -c '
    root="$1"; shift
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    if [ -d /tmp/.X11-unix ]; then
      mkdir -p "$root/tmp/.X11-unix"
      mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
    fi
    exec chroot "$root" "$@"' _ "$1" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "${@:2}"
}
velmora_inside() { (velmora_inside_exec "$@"); }
