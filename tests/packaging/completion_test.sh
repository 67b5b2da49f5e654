#!/bin/bash
# The bash completion the command-line package ships: sourced as
# bash-completion sources it, its function called as bash calls it.
# Usage: completion_test.sh COMPLETION_FILE
set -euo pipefail
completion="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/support/checks.sh
. "$(dirname "$0")/../support/checks.sh"
cd "$work"
mkdir folder "with space"
touch pc.si OTHER.SI notes.txt "with space/x.si" "two words.si" .hidden.si "[x].si" "*"

# shellcheck source=/dev/null
. "$completion"
complete -p velmora-inspector | grep -q -- '-F _velmora_inspector' || { echo "FAIL: not registered"; exit 1; }

# Completes the words (the last one the word being typed) and compares the
# sorted candidates with the expected ones, given one per argument.
expect() {
  local line="$1"
  shift
  read -r -a COMP_WORDS <<<"$line"
  [[ "$line" == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _velmora_inspector
  local got want
  got="$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort)"
  want="$(printf '%s\n' "$@" | sed '/^$/d' | sort)"
  if [ "$got" != "$want" ]; then
    fail "'$line' gave [$(echo "$got" | tr '\n' '|')], wanted [$(echo "$want" | tr '\n' '|')]"
  else
    ok
  fi
}

expect "velmora-inspector --sh" --show
expect "velmora-inspector --che" --check
expect "velmora-inspector --desc" --description --description-file
expect "velmora-inspector --show " folder "with space" pc.si OTHER.SI "two words.si" "[x].si" .hidden.si
expect "velmora-inspector --check p" pc.si
expect "velmora-inspector --json --check " folder "with space" pc.si OTHER.SI "two words.si" "[x].si" .hidden.si
expect "velmora-inspector --output " folder "with space" pc.si OTHER.SI notes.txt "two words.si" "[x].si" .hidden.si "*"
expect "velmora-inspector --description-file no" notes.txt
expect "velmora-inspector --name "
expect "velmora-inspector --name PC --output pc.si --" --name --description --description-file \
  --output --show --probe --check --json --text --qr --png --from-text --help --version
expect "velmora-inspector --qr p" pc.si
expect "velmora-inspector --text " folder "with space" pc.si OTHER.SI "two words.si" "[x].si" .hidden.si
expect "velmora-inspector --qr pc.si --png no" notes.txt
expect "velmora-inspector --from-text "

expect "velmora-inspector --show fo" folder
expect "velmora-inspector --output .hid" .hidden.si
expect "velmora-inspector --show [" "[x].si"
expect "velmora-inspector --check nomatch"

# A name holding a line feed is one candidate, whole.
touch "$work/new"$'\n'"line.si"
COMP_WORDS=(velmora-inspector --show new)
COMP_CWORD=2
COMPREPLY=()
_velmora_inspector
if [ "${#COMPREPLY[@]}" != 1 ] || [ "${COMPREPLY[0]}" != "new"$'\n'"line.si" ]; then
  fail "a name with a line feed gave ${#COMPREPLY[@]} candidates: $(printf '[%q]' "${COMPREPLY[@]}")"
else
  ok
fi
checks_done "completion test"
