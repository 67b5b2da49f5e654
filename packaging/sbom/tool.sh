# shellcheck shell=bash
# Sourced by the scripts that make or check bills of materials: the pinned
# CycloneDX library (package-lock.json beside this file) installed with
# npm ci into a folder of the build, never into the checkout.
#
#   velmora_sbom_tool DIR
#       installs the library into DIR/node_modules, again only when the
#       lock changes; where node or npm is missing or npm cannot install,
#       says why on standard error and returns 77
#   velmora_sbom DIR ARGS...
#       node sbom.js ARGS... with DIR's modules (sbom.js says what ARGS are)

velmora_sbom_here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

velmora_sbom_tool() {
  local dir="$1" file installed=1
  for tool in node npm; do
    command -v "$tool" >/dev/null ||
      { echo "the bill of materials needs $tool (scripts/deps.sh's VELMORA_SBOM_PACKAGES)" >&2; return 77; }
  done
  # Installed from this lock: DIR keeps the copies npm ci was given.
  [ -f "$dir/installed" ] && [ -d "$dir/node_modules" ] || installed=0
  for file in package.json package-lock.json; do
    cmp -s "$velmora_sbom_here/$file" "$dir/$file" || installed=0
  done
  [ "$installed" = 0 ] || return 0
  rm -rf "$dir" && mkdir -p "$dir"
  cp "$velmora_sbom_here/package.json" "$velmora_sbom_here/package-lock.json" "$dir/"
  # Only what the lock pins, no install scripts run, and not the XML
  # validator's native module (the documents are JSON).
  if ! (cd "$dir" && npm ci --omit=optional --ignore-scripts --no-audit --no-fund) >"$dir/npm.log" 2>&1; then
    echo "npm ci could not install the CycloneDX library into $dir:" >&2
    tail -5 "$dir/npm.log" | sed 's/^/  | /' >&2
    return 77
  fi
  : >"$dir/installed"
}

velmora_sbom() {
  local dir="$1"
  shift
  NODE_PATH="$dir/node_modules" node "$velmora_sbom_here/sbom.js" "$@"
}
