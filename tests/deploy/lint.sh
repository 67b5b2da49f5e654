#!/bin/bash
# Checks the fleet playbook's collection (deploy/ansible, velmora.inspector)
# without running it: ansible-playbook --syntax-check, over
# playbooks/collect.yml and over every task file of the role imported
# statically (collect.yml includes them at run time, which the syntax check
# does not follow; this resolves every module, ansible.windows' included),
# then ansible-lint from the collection's folder as a user of a checkout
# runs it (ANSIBLE_COLLECTIONS_PATH naming deploy/collections): the
# collection's own .ansible-lint (offline) and nothing else, warnings as
# failures.
#
#   tests/deploy/lint.sh        (exit 77 = skipped: a tool is missing)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
ansible_dir="$root/deploy/ansible"

# shellcheck source=tests/support/checks.sh
. "$root/tests/support/checks.sh"
skip() { checks_skip "ansible lint" "$@"; }
for tool in ansible-playbook ansible-lint ansible-galaxy; do
  command -v "$tool" >/dev/null || skip "$tool is missing (scripts/deps.sh installs it)"
done
for collection in ansible.windows community.windows; do
  ansible-galaxy collection list "$collection" 2>/dev/null | grep -q "^$collection " ||
    skip "the $collection collection is missing (Debian's ansible package has it)"
done

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
# (a checkout's collections folder holds velmora.inspector: deploy/ansible)
export ANSIBLE_LOCAL_TEMP="$tmp/ansible-local" ANSIBLE_HOME="$tmp/ansible-home" XDG_CACHE_HOME="$tmp/cache"
export ANSIBLE_COLLECTIONS_PATH="$root/deploy/collections"

ansible-playbook -i localhost, --syntax-check "$ansible_dir/playbooks/collect.yml" >"$tmp/syntax.log" 2>&1 ||
  { cat "$tmp/syntax.log" >&2; echo "ansible lint: the syntax check of collect.yml failed" >&2; exit 1; }
ok
for tasks in "$ansible_dir"/roles/velmora_collect/tasks/*.yml; do
  printf '%s\n' '---' '- name: One task file of the role' '  hosts: all' '  gather_facts: false' '  tasks:' \
    '    - name: Import it' '      ansible.builtin.import_role:' '        name: velmora.inspector.velmora_collect' \
    "        tasks_from: $(basename "$tasks" .yml)" >"$tmp/play.yml"
  ansible-playbook -i localhost, --syntax-check "$tmp/play.yml" >"$tmp/syntax.log" 2>&1 ||
    { cat "$tmp/syntax.log" >&2; echo "ansible lint: the syntax check of $tasks failed" >&2; exit 1; }
  ok
done

(cd "$ansible_dir" && ansible-lint --strict --nocolor) >"$tmp/lint.log" 2>&1 ||
  { cat "$tmp/lint.log" >&2; echo "ansible lint: ansible-lint failed" >&2; exit 1; }
ok
checks_done "ansible lint"
