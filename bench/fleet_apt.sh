#!/bin/sh
# apt, as the fleet benchmark's hosts see it: bench/fleet.py binds the
# folder this is copied into over /usr/local/sbin, first on root's PATH, in
# each host's own mount namespace (which hides what this machine keeps
# there from the hosts; the play runs nothing of it).
#
# The hosts are network namespaces of one machine and share its package
# database. Each would run apt install in turn, each reading the whole
# database after the one before, where the hosts of a real fleet install
# side by side; so the first installs, holding the folder's lock alone,
# and the others wait for it shared and then find the package's version
# installed, all at once. (A wrapper, and not a package database for each
# host: the package's files land in the one file system they share.)
#
#   apt install ... PACKAGE.deb   (the package last, as velmora_host runs it)
set -eu
here="$(dirname "$0")"
for package; do :; done
# shellcheck disable=SC2016  # (dpkg's fields, not the shell's)
want="$(dpkg-deb --show --showformat='${Package} ${Version}' "$package")"
installed() {
  # shellcheck disable=SC2016
  [ "$(dpkg-query -W -f='${Package} ${Version} ${Status}' "${want%% *}" 2>/dev/null)" = "$want install ok installed" ]
}
exec 9<"$here/install.lock"
# (a line for each install the play asks for, which fleet.py counts)
echo "$$" >>"$here/installs"
if ! flock -n -x 9; then
  flock -s 9
  installed && exit 0
  # (flock gives up the shared lock before it takes it alone, so another
  # may have installed in between)
  flock -x 9
fi
installed && exit 0
# (apt's children do not hold the lock: this shell does, until apt ends)
/usr/bin/apt "$@" 9<&-
