#!/bin/bash
# scripts/release.sh before it builds anything: wrong arguments are a usage
# error (64), and --check refuses a release whose SHA256SUMS does not match
# a file, one that SHA256SUMS leaves a file out of, a folder that holds no
# release, and a release whose release-info.txt and bills of materials
# disagree on what it was made from, each with status 1 and no build begun;
# a security contact that is no e-mail or https:// address stops a release
# before anything. Then whole releases and checks of a project of stand-ins
# (below): a work tree with changes is refused, naming them; a release is
# made by its commit's own scripts; --allow-dirty marks what it makes.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
# shellcheck source=tests/support/checks.sh
. "$root/tests/support/checks.sh"
export VELMORA_RELEASE_WORK="$tmp/work"

# run ARGS...: release.sh's status, its messages in $tmp/log.
run() {
  local status=0
  bash "$root/scripts/release.sh" "$@" >"$tmp/log" 2>&1 </dev/null || status=$?
  echo "$status"
}
for args in "--no-such-option" "--check a b" "HEAD HEAD" "--build-tree only-one"; do
  # shellcheck disable=SC2086  # (each case is its words)
  status="$(run $args)"
  if [ "$status" = 64 ]; then ok; else fail "release.sh $args: status $status, not 64"; fi
done

# A release folder: two files, release-info.txt and their sums.
make_dist() {
  rm -rf "$tmp/dist" && mkdir "$tmp/dist"
  echo package >"$tmp/dist/velmora-inspector_1.0.0_amd64.deb"
  echo '{}' >"$tmp/dist/velmora-inspector_1.0.0_amd64.deb.cdx.json"
  printf 'version=1.0.0\ncommit=%s\nsource_date_epoch=1700000000\nsigned=no\n' "$(printf '%040d' 0)" \
    >"$tmp/dist/release-info.txt"
  (cd "$tmp/dist" && sha256sum ./*.deb ./*.json release-info.txt >SHA256SUMS)
}
while IFS='|' read -r what change; do
  make_dist
  rm -rf "$tmp/work"
  (cd "$tmp/dist" && eval "$change")
  status="$(run --check "$tmp/dist")"
  if [ "$status" = 1 ] && [ ! -e "$tmp/work" ]; then ok; else
    fail "--check of a release with $what: status $status$([ -e "$tmp/work" ] && echo ', and it began a build')"
    sed 's/^/  | /' "$tmp/log"
  fi
done <<'CASES'
a package changed after its sum was taken|echo changed >>velmora-inspector_1.0.0_amd64.deb
a file left out of SHA256SUMS|sed -i '/cdx.json/d' SHA256SUMS
a malformed line in SHA256SUMS|echo 'not a sum' >>SHA256SUMS
no release-info.txt|rm release-info.txt
a commit that is no commit|sed -i 's/^commit=.*/commit=HEAD; rm -rf \//' release-info.txt; sha256sum ./*.deb ./*.json release-info.txt >SHA256SUMS
a trial's release-info.txt (--allow-dirty)|echo 'uncommitted=scripts/release.sh' >>release-info.txt; sha256sum ./*.deb ./*.json release-info.txt >SHA256SUMS
a document marked as made from uncommitted changes|echo '{"metadata": {"properties": [{"name": "velmora:uncommitted-changes", "value": "x"}]}}' >velmora-inspector_1.0.0_amd64.deb.cdx.json; sha256sum ./*.deb ./*.json release-info.txt >SHA256SUMS
CASES

# The security contact: an e-mail address or an https:// address, or the
# release stops before anything, with status 1. (A good one gets as far as
# the commit, which here is none: 64.)
while IFS='|' read -r want contact; do
  rm -rf "$tmp/work"
  status="$(export VELMORA_SECURITY_CONTACT="$contact"; run no-such-commit)"
  said="$(grep -c '^VELMORA_SECURITY_CONTACT is neither' "$tmp/log" || true)"
  if [ "$status" = "$want" ] && [ "$said" = "$([ "$want" = 1 ] && echo 1 || echo 0)" ] && [ ! -e "$tmp/work" ]; then ok; else
    fail "VELMORA_SECURITY_CONTACT='$contact': status $status, not $want"; sed 's/^/  | /' "$tmp/log"
  fi
done < <(printf '1|security@velmora.example\033[8m hidden\n'; cat <<'CASES'
64|security@velmora.example
64|sec.team+cra_2026@mail.velmora.example
64|https://velmora.example
64|https://velmora.example/security/report%20it.html
64|https://security.velmora.example:8443/
1|[security@velmora.example](https://evil.example/)
1|<img src=x onerror=alert(1)>
1|security@velmora.example<img src=x onerror=alert(1)>
1|**security**@velmora.example
1|security@velmora.example (mornings)
1|mailto:security@velmora.example
1|http://velmora.example/security
1|javascript:alert(1)
1|https://velmora.example/a?b=c&d=e
1|https://velmora.example/"onmouseover="x
1|https://velmora.example/%zz
1|security@localhost
1|security@-velmora.example
1|@velmora.example
1|https://
CASES
)

# ---- Whole releases of a project of stand-ins
# This release.sh in a git repository of its own, beside stand-ins for
# everything it runs: scripts/deps.sh installs nothing, the builds (cmake,
# cpack, scripts/windows-build.sh, packaging/collection.py) make small
# files and list them in their manifests (the project's
# packaging/manifest.py), and the bill of
# materials records what it was given and the "made-by" file beside the
# stand-in's tool.sh, which names the commit. A release then takes a
# second, and shows whose scripts made it and what it says it was made from.
chmod 755 "$tmp"   # (the check's second build runs as nobody)
mkdir "$tmp/bin"
cat >"$tmp/bin/cpack" <<'SH'
#!/bin/sh
# cpack -G DEB -B DIR, in build-release/
mkdir -p "$4" && echo deb >"$4/velmora-inspector_9.9.9_amd64.deb" && echo gui >"$4/velmora-inspector-gui_9.9.9_amd64.deb"
python3 ../packaging/manifest.py add "$4/packages.json" "$4/velmora-inspector_9.9.9_amd64.deb" deb amd64 "$PWD" &&
  python3 ../packaging/manifest.py add "$4/packages.json" "$4/velmora-inspector-gui_9.9.9_amd64.deb" deb-gui amd64 "$PWD"
SH
printf '#!/bin/sh\nmkdir -p build-release\n' >"$tmp/bin/cmake"
printf '#!/bin/sh\nexit 1\n' >"$tmp/bin/osslsigncode"
chmod 755 "$tmp/bin"/*
project="$tmp/project"
git init -q "$project"
mkdir -p "$project/scripts" "$project/packaging/sbom"
cp "$root/scripts/release.sh" "$root/.gitignore" "$project/"
mv "$project/release.sh" "$project/scripts/"
cp "$root/packaging/changelog.py" "$root/packaging/manifest.py" "$project/packaging/"
printf 'VELMORA_%s_PACKAGES=\n' BUILD WINDOWS RELEASE >"$project/scripts/deps.sh"
printf 'velmora_install() { :; }\nvelmora_install_node() { :; }\n' >>"$project/scripts/deps.sh"
printf 'velmora_build_value() { echo 9.9.9; }\n' >"$project/scripts/build-info.sh"
cat >"$project/scripts/windows-build.sh" <<'SH'
mkdir -p build-win/package
for f in velmora-inspector-9.9.9.msi velmora-inspector-9.9.9-win32.zip package/velmora-inspector.exe package/velmora-inspector.com; do
  echo "$f" >"build-win/$f"
done
rm -f build-win/packages.json
python3 packaging/manifest.py add build-win/packages.json build-win/velmora-inspector-9.9.9-win32.zip zip i686 "$PWD/build-win"
python3 packaging/manifest.py add build-win/packages.json build-win/velmora-inspector-9.9.9.msi msi i686 "$PWD/build-win"
SH
printf 'import sys\nopen(sys.argv[2] + "/velmora-inspector-9.9.9.tar.gz", "w").write("collection\\n")\nprint(sys.argv[2] + "/velmora-inspector-9.9.9.tar.gz")\n' \
  >"$project/packaging/collection.py"
cat >"$project/packaging/sbom/tool.sh" <<'SH'
velmora_sbom_here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
velmora_sbom_tool() { mkdir -p "$1"; }
velmora_sbom() {
  [ "$2" = make ] || return 0
  { echo "file=$4 made-by=$(cat "$velmora_sbom_here/made-by") sha256=$(sha256sum <"$(dirname "$3")/$4" | cut -c1-64)"
    [ -z "${VELMORA_RELEASE_UNCOMMITTED:-}" ] || echo "velmora:uncommitted-changes=$VELMORA_RELEASE_UNCOMMITTED"
  } >"$5"
}
SH
printf '# Velmora\n\n## [Unreleased]\n\n## [9.9.9] - 2026-12-18\n\n- A change.\n' >"$project/CHANGELOG.md"
printf '# Security policy\n\nWrite to: **@VELMORA_SECURITY_CONTACT@**\n' >"$project/SECURITY.md"
commit() { git -C "$project" add -A && git -C "$project" -c user.name=t -c user.email=t@velmora.example commit -qm "$1"; }
echo "commit 1" >"$project/packaging/sbom/made-by" && commit one
echo "commit 2" >"$project/packaging/sbom/made-by" && commit two
# in_project ARGS...: the project's release.sh, with the stand-ins first on PATH.
in_project() {
  local status=0
  (cd "$project" && PATH="$tmp/bin:$PATH" VELMORA_SECURITY_CONTACT=security@velmora.example \
     bash scripts/release.sh "$@") >"$tmp/log" 2>&1 </dev/null || status=$?
  echo "$status"
}
# Each case: "what|the change to the work tree|release.sh's arguments|the
# status|a line it must say (status 1), or what release-info.txt's
# uncommitted= holds|the made-by of every bill of materials". A refused one
# leaves no release behind; a release's SECURITY.md has the contact in place.
while IFS='|' read -r what change args want said made_by; do
  git -C "$project" reset -q --hard && git -C "$project" clean -qfdx
  (cd "$project" && eval "$change")
  rm -rf "$tmp/work"
  # shellcheck disable=SC2086  # (the case's words)
  status="$(in_project $args)"
  # (A trial goes beside its build, never into dist/.)
  dist="$project/dist/9.9.9"
  if [ "$args" = --allow-dirty ]; then
    dist="$(find "$tmp/work" -path '*-dirty/dist/9.9.9' -type d)"
    [ ! -e "$project/dist" ] || fail "release.sh --allow-dirty with $what wrote into dist/"
  fi
  problem=""
  if [ "$status" != "$want" ]; then problem="status $status, not $want"
  elif [ "$want" = 1 ]; then
    grep -qxF "$said" "$tmp/log" || problem="it does not say '$said'"
    [ ! -e "$project/dist" ] || problem="it left a release behind"
  elif [ "$want" = 0 ]; then
    [ "$(sed -n 's/^uncommitted=//p' "$dist/release-info.txt")" = "$said" ] ||
      problem="release-info.txt says uncommitted='$(sed -n 's/^uncommitted=//p' "$dist/release-info.txt")'"
    for sbom in "$dist"/*.cdx.json; do
      grep -q "made-by=$made_by " "$sbom" || problem="$(basename "$sbom") was not made by $made_by's scripts: $(cat "$sbom")"
      [ "$(sed -n 's/^velmora:uncommitted-changes=//p' "$sbom")" = "$said" ] ||
        problem="$(basename "$sbom") does not say uncommitted='$said': $(cat "$sbom")"
    done
    sboms="$(find "$dist" -name '*.cdx.json' | wc -l)"
    [ "$sboms" = 4 ] || problem="$sboms bills of materials, not 4"
    grep -qxF 'Write to: **security@velmora.example**' "$dist/SECURITY.md" || problem="SECURITY.md: $(cat "$dist/SECURITY.md")"
    (cd "$dist" && sha256sum --quiet --strict -c SHA256SUMS) || problem="SHA256SUMS does not match"
  fi
  if [ -z "$problem" ]; then ok; else fail "release.sh $args with $what: $problem"; sed 's/^/  | /' "$tmp/log"; fi
  rm -rf "$project/dist"
done <<'CASES'
a clean tree||HEAD|0||commit 2
a clean tree, an earlier commit||HEAD~1|0||commit 1
an ignored file|mkdir build-x && touch build-x/f||0||commit 2
a changed file|echo dirty >packaging/sbom/made-by||1|   M packaging/sbom/made-by|
a change staged|echo more >>CHANGELOG.md && git add CHANGELOG.md|HEAD~1|1|  M  CHANGELOG.md|
a new file|touch scripts/new.sh||1|  ?? scripts/new.sh|
a file removed|rm SECURITY.md||1|   D SECURITY.md|
a changed file, --allow-dirty|echo dirty >packaging/sbom/made-by|--allow-dirty|0|packaging/sbom/made-by|dirty
a clean tree, --allow-dirty||--allow-dirty|0||commit 2
--allow-dirty and a commit||--allow-dirty HEAD|64||
CASES

# The check of those releases: with its own scripts it rebuilds, and it
# passes; a trial is refused at once; a trial whose marks were taken out
# (release-info.txt and the documents agree, and SHA256SUMS matches) fails
# on the bytes, since the commit's scripts make other documents.
resum() {
  local files
  files="$(find . -maxdepth 1 -type f ! -name SHA256SUMS -printf '%f\n' | LC_ALL=C sort)"
  xargs sha256sum <<<"$files" >SHA256SUMS
}
unmark() { sed -i '/^uncommitted=/d' release-info.txt && sed -i '/^velmora:uncommitted-changes=/d' ./*.cdx.json && resum; }
while IFS='|' read -r what change args tamper want said; do
  git -C "$project" reset -q --hard && git -C "$project" clean -qfdx
  (cd "$project" && eval "$change")
  rm -rf "$tmp/work"
  # shellcheck disable=SC2086
  status="$(in_project $args)"
  [ "$status" = 0 ] || { fail "the release for the check of $what: status $status"; sed 's/^/  | /' "$tmp/log"; continue; }
  dist="$tmp/dist"
  rm -rf "$dist" && cp -r "$(find "$project" "$tmp/work" -path '*dist/9.9.9' -type d)" "$dist"
  git -C "$project" checkout -q -- . && git -C "$project" clean -qfdx
  (cd "$dist" && eval "$tamper")
  status="$(in_project --check "$dist")"
  if [ "$status" = "$want" ] && grep -q "$said" "$tmp/log"; then ok; else
    fail "--check of $what: status $status, not $want, or it does not say '$said'"; sed 's/^/  | /' "$tmp/log"
  fi
  rm -rf "$project/dist"
done <<'CASES'
a release||HEAD|:|0|release check: 9 passed, 0 failed
a trial|echo dirty >packaging/sbom/made-by|--allow-dirty|:|1|is a trial (release.sh --allow-dirty)
a trial with its release-info.txt unmarked|echo dirty >packaging/sbom/made-by|--allow-dirty|sed -i '/^uncommitted=/d' release-info.txt && resum|1|these bills of materials say they were made with changes
a trial with its marks taken out|echo dirty >packaging/sbom/made-by|--allow-dirty|unmark|1|FAIL: velmora-inspector_9.9.9_amd64.deb.cdx.json differs from its rebuild
CASES

# Run as root, the check's second build runs as nobody: where nobody cannot
# enter the work folder (a clone in /root, mode 0700), that build is in a
# folder of its own under /var/tmp, removed once the check passes.
if [ "$(id -u)" = 0 ]; then
  git -C "$project" reset -q --hard && git -C "$project" clean -qfdx
  rm -rf "$tmp/work" "$tmp/dist"
  status="$(in_project HEAD)"
  cp -r "$project/dist/9.9.9" "$tmp/dist"
  mkdir -m 700 "$tmp/closed"
  status="$status $(VELMORA_RELEASE_WORK="$tmp/closed/work" in_project --check "$tmp/dist")"
  place="$(sed -n 's/^note: nobody cannot enter .*: the second build is in \(.*\)\/check-.*/\1/p' "$tmp/log")"
  if [ "$status" = "0 0" ] && [ -n "$place" ] && [ ! -e "$place" ] && grep -q '^release check: 9 passed, 0 failed' "$tmp/log"; then ok; else
    fail "--check with its work folder closed to nobody: status $status, the second build in '${place:-?}'$([ -e "$place" ] && echo ', left behind')"
    sed 's/^/  | /' "$tmp/log"
  fi
fi

checks_done "release check test"
