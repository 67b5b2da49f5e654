#!/bin/bash
# Signs Windows files in place with Debian's osslsigncode (Authenticode,
# SHA-256) when VELMORA_SIGN_PKCS12 (a .pfx/.p12 file) and
# VELMORA_SIGN_PASSWORD are set, with an RFC 3161 timestamp from
# VELMORA_SIGN_TIMESTAMP_URL when that is set too. Without them it says once
# that the files are unsigned.
#
#   packaging/windows/sign.sh FILE...
#
# The password reaches osslsigncode through -readpass and a pipe, never
# through its command line (which other users can read); neither it nor the
# key is printed. osslsigncode's own messages are shown only on failure.
#
# With VELMORA_SIGN_ATTACH=DIR instead, each FILE gets the signature that a
# signed release detached from it, DIR/NAME.p7s (scripts/release.sh): a
# rebuild of the release's commit then has the signed files' bytes, which
# is how a release is checked without the key. With VELMORA_SIGN_CAFILE,
# each attached signature must also verify against that CA file.
set -euo pipefail
if [ -n "${VELMORA_SIGN_ATTACH:-}" ]; then
  for file in "$@"; do
    signature="$VELMORA_SIGN_ATTACH/$(basename "$file").p7s"
    [ -r "$signature" ] || { echo "sign.sh: no detached signature $signature" >&2; exit 1; }
    if osslsigncode remove-signature -in "$file" -out "$file.signing" >/dev/null 2>&1; then
      mv "$file.signing" "$file"
    fi
    rm -f "$file.signing"
    # osslsigncode verifies what it attached, against Debian's CAs unless
    # VELMORA_SIGN_CAFILE names the issuer's; a code-signing CA is seldom
    # among Debian's, so there only a file that was not written fails.
    status=0
    osslsigncode attach-signature -sigin "$signature" ${VELMORA_SIGN_CAFILE:+-CAfile "$VELMORA_SIGN_CAFILE"} \
      -in "$file" -out "$file.signing" >/dev/null 2>&1 || status=$?
    if [ ! -s "$file.signing" ] || { [ -n "${VELMORA_SIGN_CAFILE:-}" ] && [ "$status" != 0 ]; }; then
      rm -f "$file.signing"
      echo "sign.sh: $signature does not attach to $file${VELMORA_SIGN_CAFILE:+ and verify against $VELMORA_SIGN_CAFILE}" >&2
      exit 1
    fi
    mv "$file.signing" "$file"
  done
  echo "signatures attached: $(for f in "$@"; do printf '%s ' "$(basename "$f")"; done)(from $VELMORA_SIGN_ATTACH)"
  exit 0
fi
if [ -z "${VELMORA_SIGN_PKCS12:-}" ] || [ -z "${VELMORA_SIGN_PASSWORD:-}" ]; then
  echo "not signed: $(for f in "$@"; do printf '%s ' "$(basename "$f")"; done)(set VELMORA_SIGN_PKCS12 and VELMORA_SIGN_PASSWORD to sign)"
  exit 0
fi
[ -r "$VELMORA_SIGN_PKCS12" ] || { echo "sign.sh: cannot read VELMORA_SIGN_PKCS12 ($VELMORA_SIGN_PKCS12)" >&2; exit 1; }
command -v osslsigncode >/dev/null || { echo "sign.sh: osslsigncode is not installed" >&2; exit 1; }
log="$(mktemp)"
trap 'rm -f "$log" "${signed:-}"' EXIT
for file in "$@"; do
  signed="$file.signing"
  # A file signed before (a build run again) has that signature replaced.
  if osslsigncode remove-signature -in "$file" -out "$signed" >/dev/null 2>&1; then
    mv "$signed" "$file"
  fi
  args=(sign -pkcs12 "$VELMORA_SIGN_PKCS12" -h sha256 -n "Velmora Hardware Inspector")
  [ -z "${VELMORA_SIGN_TIMESTAMP_URL:-}" ] || args+=(-ts "$VELMORA_SIGN_TIMESTAMP_URL")
  # printf is a shell builtin: the password is in no process's arguments.
  if ! osslsigncode "${args[@]}" -readpass <(printf '%s' "$VELMORA_SIGN_PASSWORD") \
       -in "$file" -out "$signed" >"$log" 2>&1; then
    echo "sign.sh: osslsigncode could not sign $file:" >&2
    sed 's/^/  /' "$log" >&2
    exit 1
  fi
  mv "$signed" "$file"
done
echo "signed: $(for f in "$@"; do printf '%s ' "$(basename "$f")"; done)(SHA-256$([ -z "${VELMORA_SIGN_TIMESTAMP_URL:-}" ] || echo ", timestamped"))"
