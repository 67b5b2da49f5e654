#!/bin/bash
# Makes a release of one commit, or checks one.
#
#   scripts/release.sh [COMMIT]        a release of COMMIT (by default HEAD)
#   scripts/release.sh --allow-dirty   a trial of the work tree as it stands
#   scripts/release.sh --check [DIST]  builds DIST's commit again and compares
#
# A release is made from a commit and nothing else. A work tree with
# changes that are not committed (files changed, added, removed, or new
# ones that git does not ignore) is refused, naming them. The commit's
# tracked files are exported (git archive) into build-dist/COMMIT/src, and
# the export's own scripts/release.sh goes on there: every script and tool
# a release runs (scripts/deps.sh, scripts/build-info.sh, the builds,
# packaging/sbom/) is the commit's. It builds every package the project
# makes and writes dist/VERSION/:
#   - the two .debs, the MSI and the .zip, and the static tarballs, the RPMs
#     and the arm64 .deb of scripts/linux-build.sh where it exists;
#   - the fleet playbook's Ansible collection, velmora-inspector-VERSION.tar.gz
#     (packaging/collection.py);
#   - NAME.cdx.json: one CycloneDX 1.6 bill of materials per package of the
#     program (packaging/sbom/; the collection holds no compiled code);
#   - NAME.p7s: where the Windows files are signed, each signature also as
#     a detached file (the .exe's, the .com's and the MSI's);
#   - RELEASE-NOTES.md (the version's section of CHANGELOG.md), SECURITY.md
#     with the deployment's contact, release-info.txt (the commit and its
#     time), and SHA256SUMS of all of them.
# Every file time and the documents' time is SOURCE_DATE_EPOCH, the
# commit's time.
#
# --allow-dirty is for trying a change out before committing it: the work
# tree's files as they stand are exported instead (build-dist/COMMIT-dirty),
# the trial goes to build-dist/COMMIT-dirty/dist/VERSION/, never to dist/,
# and release-info.txt (uncommitted=) and every bill of materials (the
# property velmora:uncommitted-changes) name the changes. --check refuses
# such a release: no commit makes its bytes.
#
# The check first verifies DIST's checksums and documents, and that
# release-info.txt and the bills of materials agree on what the release was
# made from, then builds DIST's commit a second time with that commit's own
# scripts and tools, in another folder (build-dist/check-COMMIT), later,
# under another umask and time zone and, run as root, as another user
# (nobody; where nobody cannot enter build-dist, in a folder of its own
# under /var/tmp, removed when the check passes), with the detached
# signatures attached where the release was signed, and compares every
# package and bill of materials byte for byte; diffoscope shows each
# difference (in the check's folder, NAME.diffoscope.txt).
#
# Settings (environment):
#   VELMORA_SECURITY_CONTACT  the address that SECURITY.md gives for reports
#                             (the deployment's: an e-mail address or an
#                             https:// address; a release without it says
#                             so in its SECURITY.md)
#   VELMORA_SIGN_PKCS12, VELMORA_SIGN_PASSWORD, VELMORA_SIGN_TIMESTAMP_URL
#                             signing, as scripts/windows-build.sh takes them
#   VELMORA_RELEASE_WORK      where the builds go (build-dist/)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work_root="${VELMORA_RELEASE_WORK:-$root/build-dist}"

usage() { echo "usage: release.sh [COMMIT] | release.sh --allow-dirty | release.sh --check [DIST]" >&2; exit 64; }

# The manifest's kinds of the program's packages, each with a bill of
# materials; the fleet playbook's collection is the one file without.
program_kinds=(deb deb-gui rpm tarball msi zip)

# The scripts that a release runs, from SRC: an export of the commit.
load_tools() {
  # shellcheck source=scripts/deps.sh
  . "$1/scripts/deps.sh"
  # shellcheck source=scripts/build-info.sh
  . "$1/scripts/build-info.sh"
  # shellcheck source=packaging/sbom/tool.sh
  . "$1/packaging/sbom/tool.sh"
}

# build_tree SRC OUT: every package of the tree SRC into OUT, with their
# manifest OUT/packages.json (packaging/manifest.py) gathered from the
# builds'; the signed Windows files' signatures as OUT/NAME.p7s.
build_tree() {
  local src="$1" out="$2" manifest="$1/packaging/manifest.py" msi f collection
  # The packages' modes are those of the files as made: under 022, as
  # dpkg-buildpackage builds, whatever the caller's umask.
  umask 022
  mkdir -p "$out"
  rm -f "$out/packages.json"
  (cd "$src" && cmake --preset release >/dev/null && cmake --build --preset release -j"$(nproc)" >/dev/null)
  (cd "$src/build-release" && cpack -G DEB -B "$out/deb" >/dev/null)
  python3 "$manifest" collect "$out/deb/packages.json" "$out/packages.json"
  rm -rf "$out/deb"
  # (its galaxy.yml, with the version, is written by the configure above)
  collection="$(python3 "$src/packaging/collection.py" "$src/deploy/ansible" "$out")"
  python3 "$manifest" add "$out/packages.json" "$collection" collection all "$src"

  (cd "$src" && bash scripts/windows-build.sh)
  python3 "$manifest" collect "$src/build-win/packages.json" "$out/packages.json"
  msi="$(python3 "$manifest" files "$src/build-win/packages.json" msi)"
  for f in "$src/build-win/package/velmora-inspector.exe" "$src/build-win/package/velmora-inspector.com" \
           "$src/build-win/$msi"; do
    osslsigncode extract-signature -in "$f" -out "$out/$(basename "$f").p7s" >/dev/null 2>&1 ||
      rm -f "$out/$(basename "$f").p7s"
  done

  if [ -x "$src/scripts/linux-build.sh" ]; then
    # (every processor's, whatever ARCH the caller has set)
    (cd "$src" && env -u ARCH bash scripts/linux-build.sh)
    python3 "$manifest" collect "$src/build-linux/packages.json" "$out/packages.json"
  else
    echo "note: scripts/linux-build.sh is not there yet: this release has no static tarballs, RPMs or arm64 package" >&2
  fi
}

# export_commit COMMIT DIR: the commit's tracked files in DIR/src.
export_commit() {
  rm -rf "$2" && mkdir -p "$2/src"
  git -C "$root" archive --format=tar "$1" | tar -C "$2/src" -xf -
}

# export_work_tree DIR: the work tree's files as they stand (the tracked
# ones that are there, and new ones that git does not ignore) in DIR/src.
export_work_tree() {
  rm -rf "$1" && mkdir -p "$1/src"
  (cd "$root" && git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' f; do
     if [ -e "$f" ] || [ -L "$f" ]; then printf '%s\0' "$f"; fi
   done | tar --null -T - -cf -) | tar -C "$1/src" -xf -
}

# What the work tree holds that COMMIT does not, as git status shows it.
uncommitted_changes() {
  git -C "$root" status --porcelain=v1 --untracked-files=all
}

install_tools() {
  # shellcheck disable=SC2086
  velmora_install $VELMORA_BUILD_PACKAGES $VELMORA_WINDOWS_PACKAGES $VELMORA_RELEASE_PACKAGES
  velmora_install_node
}

# make_release ALLOW_DIRTY COMMIT: checks what can be checked here, exports
# the commit (or, ALLOW_DIRTY=1, the work tree) and hands over to the
# export's release.sh.
make_release() {
  local allow_dirty="$1" commit epoch changes work dist_root="$root/dist" summary=""
  security_contact
  commit="$(git -C "$root" rev-parse --verify "$2^{commit}")" || usage
  epoch="$(git -C "$root" log -1 --format=%ct "$commit")"
  changes="$(uncommitted_changes)"
  if [ -n "$changes" ] && [ "$allow_dirty" = 0 ]; then
    { echo "release.sh: the work tree has changes that are not committed, and a release holds ${commit:0:12}'s files and nothing else:"
      awk '{ print "  " $0 }' <<<"$changes"
      echo "Commit them or put them away (git stash -u) first; release.sh --allow-dirty makes a trial of the work tree as it stands, marked as one."
    } >&2
    exit 1
  fi
  if [ "$allow_dirty" = 1 ]; then
    work="$work_root/${commit:0:12}-dirty"
    dist_root="$work/dist"
    export_work_tree "$work"
    if [ -n "$changes" ]; then
      summary="$(cut -c4- <<<"$changes" | paste -sd ' ')"
      echo "note: a trial release (--allow-dirty) of the work tree on ${commit:0:12}, with changes that are not committed: $summary." \
           "release-info.txt and every bill of materials say so; it is not a release of the commit." >&2
    fi
  else
    work="$work_root/${commit:0:12}"
    export_commit "$commit" "$work"
  fi
  grep -q -e '^  --from-export)' "$work/src/scripts/release.sh" || {
    echo "${commit:0:12}'s scripts/release.sh cannot go on from an export of its commit (it comes before releases were made with the commit's own scripts): release a later commit" >&2
    exit 1
  }
  echo "release of ${commit:0:12} (SOURCE_DATE_EPOCH $epoch), built in $work with its own scripts" >&2
  VELMORA_RELEASE_UNCOMMITTED="$summary" \
    exec bash "$work/src/scripts/release.sh" --from-export "$work" "$commit" "$epoch" "$dist_root"
}

# release_from_export WORK COMMIT EPOCH DIST_ROOT: the release, made by the
# export's own release.sh (this one is WORK/src/scripts/release.sh) with
# the export's scripts and tools, into DIST_ROOT/VERSION.
release_from_export() {
  local work="$1" commit="$2" epoch="$3" dist_root="$4" dist version files name count=0
  local uncommitted="${VELMORA_RELEASE_UNCOMMITTED:-}"
  [ "$root" = "$(cd "$work/src" && pwd)" ] || usage
  security_contact
  load_tools "$root"
  export SOURCE_DATE_EPOCH="$epoch" VELMORA_RELEASE_UNCOMMITTED="$uncommitted"
  install_tools
  build_tree "$work/src" "$work/out"
  version="$(velmora_build_value "$work/src/build-release" version)"
  # (It notes unreleased changes, which the notes leave out.)
  python3 "$root/packaging/changelog.py" notes "$work/src/CHANGELOG.md" "$version" >"$work/out/RELEASE-NOTES.md" ||
    exit 1

  dist="$dist_root/$version"
  rm -rf "$dist" && mkdir -p "$dist"
  velmora_sbom_tool "$work/sbom-tool"
  files="$(python3 "$root/packaging/manifest.py" files "$work/out/packages.json")"
  while read -r name; do
    cp "$work/out/$name" "$dist/"
  done <<<"$files"
  # A bill of materials for each package of the program (the collection
  # holds no compiled code).
  while read -r name; do
    velmora_sbom "$work/sbom-tool" make "$work/out/packages.json" "$name" "$dist/$name.cdx.json"
    count=$((count + 1))
  done <<<"$(python3 "$root/packaging/manifest.py" files "$work/out/packages.json" "${program_kinds[@]}")"
  cp "$work/out"/*.p7s "$dist/" 2>/dev/null || true
  cp "$work/out/RELEASE-NOTES.md" "$dist/"
  security_policy "$work/src/SECURITY.md" >"$dist/SECURITY.md"
  { printf 'version=%s\ncommit=%s\nsource_date_epoch=%s\nsigned=%s\n' "$version" "$commit" "$epoch" \
      "$(ls "$dist"/*.p7s >/dev/null 2>&1 && echo yes || echo no)"
    [ -z "$uncommitted" ] || printf 'uncommitted=%s\n' "$uncommitted"
  } >"$dist/release-info.txt"
  find "$dist" -type f -exec touch -d "@$epoch" {} +
  local sums
  sums="$(cd "$dist" && find . -maxdepth 1 -type f -printf '%f\n' | LC_ALL=C sort | xargs sha256sum)"
  printf '%s\n' "$sums" >"$dist/SHA256SUMS"
  touch -d "@$epoch" "$dist/SHA256SUMS"
  (cd "$dist" && sha256sum --quiet --strict -c SHA256SUMS)
  echo "release $version: $count packages in $dist" \
       "$( [ -s "$dist/release-info.txt" ] && grep -q '^signed=yes' "$dist/release-info.txt" && echo '(signed, signatures detached)' || echo '(unsigned)')" \
       "${uncommitted:+(a trial with changes that are not committed: not for anyone else)}"
}

# Exits where VELMORA_SECURITY_CONTACT is set and is neither an e-mail
# address nor an https:// address. Both are held to characters that mean
# nothing to Markdown or HTML, nor to the sed that puts them in place: the
# policy shows the address as it is, never a link or markup of someone's.
security_contact() {
  local contact="${VELMORA_SECURITY_CONTACT:-}" LC_ALL=C
  local label='[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?'
  local host="$label(\.$label)+"
  local email="^[A-Za-z0-9._%+-]{1,64}@$host\$"
  local url="^https://$host(:[0-9]{1,5})?(/([A-Za-z0-9._~-]|%[0-9A-Fa-f]{2})*)*\$"
  [ -n "$contact" ] || return 0
  [ "${#contact}" -le 254 ] && [[ "$contact" =~ $email || "$contact" =~ $url ]] && return 0
  echo "VELMORA_SECURITY_CONTACT is neither an e-mail address (security@example.com) nor an" \
       "https:// address (https://example.com/security): '${contact//[[:cntrl:]]/?}'" >&2
  exit 1
}

# SECURITY.md with the deployment's contact in place of its mark.
security_policy() {
  local contact="${VELMORA_SECURITY_CONTACT:-}"
  security_contact
  if [ -z "$contact" ]; then
    echo "note: VELMORA_SECURITY_CONTACT is not set: this release's SECURITY.md names no contact" >&2
    contact="(no contact was set for this release: ask your Velmora deployment's administrator)"
  fi
  sed "s|@VELMORA_SECURITY_CONTACT@|$contact|g" "$1"
}

check_release() {
  local dist="$1" commit epoch work place who=() files name names=() identical=0 differ=0
  [ -f "$dist/release-info.txt" ] || { echo "$dist holds no release (no release-info.txt)" >&2; exit 1; }
  dist="$(cd "$dist" && pwd)"
  commit="$(sed -n 's/^commit=//p' "$dist/release-info.txt")"
  epoch="$(sed -n 's/^source_date_epoch=//p' "$dist/release-info.txt")"
  if ! [[ "$commit" =~ ^[0-9a-f]{40}$ && "$epoch" =~ ^[0-9]+$ ]]; then
    echo "$dist/release-info.txt names no commit and time" >&2; exit 1
  fi
  export SOURCE_DATE_EPOCH="$epoch"
  unset VELMORA_RELEASE_UNCOMMITTED
  (cd "$dist" && sha256sum --quiet --strict -c SHA256SUMS) || { echo "FAIL: $dist: SHA256SUMS does not match" >&2; exit 1; }
  # (and it lists every file)
  local unlisted
  unlisted="$(cd "$dist" && find . -maxdepth 1 -type f ! -name SHA256SUMS -printf '%f\n' | LC_ALL=C sort |
    comm -23 - <(sed -n 's/^[0-9a-f]\{64\}  \(\.\/\)\{0,1\}//p' SHA256SUMS | LC_ALL=C sort))"
  [ -z "$unlisted" ] || { echo "FAIL: $dist: SHA256SUMS leaves out $(tr "\n" " " <<<"$unlisted")" >&2; exit 1; }
  # What it was made from: release-info.txt and the bills of materials agree,
  # and name the commit alone.
  if grep -q '^uncommitted=' "$dist/release-info.txt"; then
    echo "FAIL: $dist is a trial (release.sh --allow-dirty) with changes that were never committed" \
         "($(sed -n 's/^uncommitted=//p' "$dist/release-info.txt")): no commit makes its bytes" >&2
    exit 1
  fi
  local marked
  marked="$(grep -l 'velmora:uncommitted-changes' "$dist"/*.cdx.json 2>/dev/null || true)"
  if [ -n "$marked" ]; then
    echo "FAIL: $dist: release-info.txt names commit ${commit:0:12} alone, but these bills of materials say they were" \
         "made with changes that were not committed: $(xargs -n1 basename <<<"$marked" | paste -sd ' ')" >&2
    exit 1
  fi

  # The second build, with the commit's own scripts and tools. Run as
  # root, it runs as nobody, in a folder nobody can enter.
  mkdir -p "$work_root"
  work="$work_root/check-${commit:0:12}" place=""
  if [ "$(id -u)" = 0 ]; then
    who=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    if ! "${who[@]}" test -x "$work_root"; then
      place="$(mktemp -d /var/tmp/velmora-check.XXXXXX)"
      chmod 755 "$place"
      work="$place/check-${commit:0:12}"
      echo "note: nobody cannot enter $work_root (a folder above it is closed to other users): the second build is in $work" >&2
    fi
  else
    echo "note: the second build runs as this user; as root it would run as nobody" >&2
  fi
  export_commit "$commit" "$work"
  load_tools "$work/src"
  install_tools
  velmora_sbom_tool "$work_root/sbom-tool"
  velmora_sbom "$work_root/sbom-tool" validate "$dist"/*.cdx.json >/dev/null
  mkdir -p "$work/home"
  [ ${#who[@]} = 0 ] || chown -R nobody:nogroup "$work"
  # (Signing keys stay out; the release's signatures go back on instead.)
  (cd "$work" && umask 077 && "${who[@]}" env -u VELMORA_SIGN_PKCS12 -u VELMORA_SIGN_PASSWORD \
     HOME="$work/home" TZ=Pacific/Kiritimati SOURCE_DATE_EPOCH="$epoch" \
     VELMORA_SIGN_ATTACH="$(ls "$dist"/*.p7s >/dev/null 2>&1 && echo "$dist")" \
     bash "$work/src/scripts/release.sh" --build-tree "$work/src" "$work/out")
  # Each package, and its bill of materials made again from the rebuild;
  # the release holds no other.
  files="$(python3 "$work/src/packaging/manifest.py" files "$work/out/packages.json")"
  while read -r name; do names+=("$name"); done <<<"$files"
  while read -r name; do
    velmora_sbom "$work_root/sbom-tool" make "$work/out/packages.json" "$name" "$work/out/$name.cdx.json"
    names+=("$name.cdx.json")
  done <<<"$(python3 "$work/src/packaging/manifest.py" files "$work/out/packages.json" "${program_kinds[@]}")"
  for name in "$dist"/*.cdx.json; do
    name="$(basename "$name")"
    [ -f "$work/out/$name" ] || { differ=$((differ + 1)); echo "FAIL: $name is the document of no package the commit builds"; }
  done
  for name in "${names[@]}"; do
    if cmp -s "$dist/$name" "$work/out/$name"; then identical=$((identical + 1)); else
      differ=$((differ + 1))
      echo "FAIL: $name differs from its rebuild ($work/out/$name)"
      if command -v diffoscope >/dev/null; then
        diffoscope --text "$work/$name.diffoscope.txt" "$dist/$name" "$work/out/$name" >/dev/null 2>&1 || true
        head -40 "$work/$name.diffoscope.txt"
      fi
    fi
  done
  echo "release check: $identical passed, $differ failed ($((${#names[@]} / 2)) packages of ${commit:0:12} rebuilt, and their bills of materials)"
  if [ -n "$place" ]; then
    if [ "$differ" = 0 ]; then rm -rf "$place"; else echo "the second build and its differences stay in $work" >&2; fi
  fi
  [ "$differ" = 0 ]
}

case "${1:-}" in
  --check)
    [ $# -le 2 ] || usage
    if [ $# = 2 ]; then dist="$2"; else
      dist="$(find "$root/dist" -mindepth 1 -maxdepth 1 -type d 2>/dev/null | sort -V | tail -1)"
      [ -n "$dist" ] || { echo "no release in $root/dist to check" >&2; exit 1; }
    fi
    check_release "$dist" ;;
  --build-tree)
    # (The check's second build, run as another user, from the export.)
    [ $# = 3 ] || usage
    load_tools "$root"
    build_tree "$2" "$3" ;;
  --from-export)
    # (A release, from here on in the export: make_release hands over.)
    [ $# = 5 ] || usage
    release_from_export "$2" "$3" "$4" "$5" ;;
  --allow-dirty)
    [ $# = 1 ] || usage
    make_release 1 HEAD ;;
  -*) usage ;;
  *)
    [ $# -le 1 ] || usage
    make_release 0 "${1:-HEAD}" ;;
esac
