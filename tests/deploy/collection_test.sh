#!/bin/bash
# The fleet playbook's collection as a release ships it
# (packaging/collection.py): made twice, from two copies of the tree whose
# files were written in opposite orders at other times, it is the same
# bytes; ansible-galaxy installs it (which checks every file against the
# manifests); and its version is the build's.
#
#   tests/deploy/collection_test.sh BUILD   (exit 77 = skipped: no ansible-galaxy)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$1"

# shellcheck source=tests/support/checks.sh
. "$root/tests/support/checks.sh"
# shellcheck source=scripts/build-info.sh
. "$root/scripts/build-info.sh"
command -v ansible-galaxy >/dev/null || checks_skip "collection" "ansible-galaxy is missing (scripts/deps.sh installs it)"
version="$(velmora_build_value "$build" version)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export ANSIBLE_HOME="$tmp/ansible-home" ANSIBLE_LOCAL_TEMP="$tmp/ansible-local"

# copy DIR [-r]: the collection's files (and those its links name) into
# DIR, written in name order (-r: the opposite).
copy() {
  (cd "$root" && git ls-files deploy/ansible CHANGELOG.md packaging/debian/copyright | sort "${@:2}" |
     tar --no-recursion -cf - -T -) | tar -C "$1" -xf -
}
mkdir "$tmp/a" "$tmp/b" "$tmp/out-a" "$tmp/out-b"
copy "$tmp/a"
touch -d '2001-02-03 04:05' "$tmp/a/deploy/ansible/README.md"
copy "$tmp/b" -r
SOURCE_DATE_EPOCH=1700000000 python3 "$root/packaging/collection.py" "$tmp/a/deploy/ansible" "$tmp/out-a" >/dev/null
sleep 1
(umask 077 && SOURCE_DATE_EPOCH=1700000000 python3 "$root/packaging/collection.py" "$tmp/b/deploy/ansible" "$tmp/out-b") \
  >/dev/null
name="velmora-inspector-$version.tar.gz"
if cmp -s "$tmp/out-a/$name" "$tmp/out-b/$name"; then ok; else fail "two builds of $name differ"; fi

if ansible-galaxy collection install --offline --no-deps -p "$tmp/installed" "$tmp/out-a/$name" \
     >"$tmp/install.log" 2>&1; then ok; else cat "$tmp/install.log"; fail "ansible-galaxy does not install $name"; fi
installed="$tmp/installed/ansible_collections/velmora/inspector"
if python3 -c 'import json, sys; sys.exit(json.load(open(sys.argv[1]))["collection_info"]["version"] != sys.argv[2])' \
     "$installed/MANIFEST.json" "$version"; then ok; else fail "the collection's version is not the build's ($version)"; fi
if [ -f "$installed/playbooks/collect.yml" ]; then ok; else fail "the collection holds no playbooks/collect.yml"; fi
checks_done "collection"
