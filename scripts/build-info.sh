# shellcheck shell=bash
# Sourced by the scripts that need to know something of a build: its
# generated/velmora-build.txt, key=value lines that CMake writes when it
# configures the build. The file is only looked up, never run.
#
#   velmora_build_value BUILD KEY
#       prints KEY's value; where the file or the key is missing, or the
#       value empty, says so on standard error and returns 1

velmora_build_value() {
  local file="$1/generated/velmora-build.txt" value
  if [ ! -f "$file" ]; then
    echo "$file is missing: configure $1 with CMake first" >&2
    return 1
  fi
  value="$(awk -v key="$2=" 'index($0, key) == 1 { print substr($0, length(key) + 1); exit }' "$file")"
  if [ -z "$value" ]; then
    echo "$file has no value for $2" >&2
    return 1
  fi
  printf '%s\n' "$value"
}
