#!/bin/bash
# Signing: with a throwaway CA and code-signing certificate made here,
# packaging/windows/sign.sh signs copies of the build's .exe, .com and .msi;
# osslsigncode verify -CAfile accepts each, and rejects each with one byte
# of its content changed. Neither the password nor the key appears in what
# sign.sh prints; without the variables it signs nothing and says so. Each
# signature, detached and put back on the unsigned file by sign.sh
# (VELMORA_SIGN_ATTACH), gives the signed file's bytes; one file's
# signature on another does not verify.
#
#   tests/windows/sign_test.sh EXE COM MSI
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
# shellcheck source=tests/support/checks.sh
. "$root/tests/support/checks.sh"

# The CA, and a certificate for code signing issued by it, in a .p12.
password="velmora-test-$$-$RANDOM"
(
  cd "$tmp"
  openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 \
    -subj "/CN=Velmora Test CA" -addext basicConstraints=critical,CA:TRUE \
    -addext keyUsage=critical,keyCertSign,cRLSign
  openssl req -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr -subj "/CN=Velmora Test Signer"
  printf '%s\n' basicConstraints=CA:FALSE keyUsage=critical,digitalSignature extendedKeyUsage=codeSigning >signer.ext
  openssl x509 -req -in signer.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile signer.ext -out signer.pem
  openssl pkcs12 -export -inkey signer.key -in signer.pem -certfile ca.pem -out signer.p12 \
    -passout fd:3 3< <(printf '%s' "$password")
) >"$tmp/openssl.log" 2>&1 || { cat "$tmp/openssl.log"; echo "FAIL: openssl could not make the certificates"; exit 1; }
key_line="$(sed -n 2p "$tmp/signer.key")"

files=()
# Copies, unsigned (a build with VELMORA_SIGN_* set signed them already).
for f in "$@"; do
  copy="$tmp/$(basename "$f")"
  osslsigncode remove-signature -in "$f" -out "$copy" >/dev/null 2>&1 || cp "$f" "$copy"
  files+=("$copy")
done

mkdir "$tmp/unsigned"
cp "${files[@]}" "$tmp/unsigned/"

# Without the variables: nothing changes, one line says so.
cp "${files[0]}" "$tmp/before"
out="$(env -u VELMORA_SIGN_PKCS12 -u VELMORA_SIGN_PASSWORD bash "$root/packaging/windows/sign.sh" "${files[0]}")"
if cmp -s "$tmp/before" "${files[0]}" && [ "$(wc -l <<<"$out")" = 1 ] && grep -q '^not signed: ' <<<"$out"; then ok; else
  fail "without VELMORA_SIGN_* the file changed or no single 'not signed' line: $out"
fi

out="$(VELMORA_SIGN_PKCS12="$tmp/signer.p12" VELMORA_SIGN_PASSWORD="$password" \
  bash "$root/packaging/windows/sign.sh" "${files[@]}" 2>&1)" || { echo "$out"; fail "sign.sh failed"; }
if grep -qF -e "$password" -e "$key_line" <<<"$out"; then fail "sign.sh printed the password or the key"; else ok; fi

for f in "${files[@]}"; do
  name="$(basename "$f")"
  if osslsigncode verify -CAfile "$tmp/ca.pem" -in "$f" >"$tmp/verify.log" 2>&1; then ok; else
    fail "$name: the signed file does not verify"
    sed 's/^/  | /' "$tmp/verify.log"
  fi
  # One byte in the middle of the file, which is signed content (the
  # signature sits at the end of an image, in its own stream in an MSI).
  cp "$f" "$tmp/changed"
  offset=$(($(stat -c %s "$f") / 2))
  python3 "$root/tests/windows/flip_byte.py" "$tmp/changed" "$offset"
  if osslsigncode verify -CAfile "$tmp/ca.pem" -in "$tmp/changed" >"$tmp/verify.log" 2>&1; then
    fail "$name: a file with the byte at $offset changed still verifies"
  else ok; fi
done
# Detached signatures, put back as a check of a release puts them back.
mkdir "$tmp/signatures" "$tmp/attached" "$tmp/swapped"
for f in "${files[@]}"; do
  osslsigncode extract-signature -in "$f" -out "$tmp/signatures/$(basename "$f").p7s" >/dev/null 2>&1 ||
    fail "no signature can be taken off $(basename "$f")"
  cp "$tmp/unsigned/$(basename "$f")" "$tmp/attached/"
done
if VELMORA_SIGN_ATTACH="$tmp/signatures" VELMORA_SIGN_CAFILE="$tmp/ca.pem" \
     bash "$root/packaging/windows/sign.sh" "$tmp"/attached/* >/dev/null; then
  for f in "${files[@]}"; do
    if cmp -s "$f" "$tmp/attached/$(basename "$f")"; then ok; else
      fail "$(basename "$f"): the unsigned file with its detached signature is not the signed file"
    fi
  done
else fail "sign.sh could not attach the detached signatures"; fi
# The .exe's signature on the .com.
cp "$tmp/signatures/$(basename "${files[0]}").p7s" "$tmp/swapped/$(basename "${files[1]}").p7s"
cp "$tmp/unsigned/$(basename "${files[1]}")" "$tmp/swapped/"
if VELMORA_SIGN_ATTACH="$tmp/swapped" VELMORA_SIGN_CAFILE="$tmp/ca.pem" \
     bash "$root/packaging/windows/sign.sh" "$tmp/swapped/$(basename "${files[1]}")" >/dev/null 2>&1; then
  fail "$(basename "${files[1]}") verifies with the signature of $(basename "${files[0]}")"
else ok; fi

# Another CA does not vouch for them.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$tmp/other.key" -out "$tmp/other.pem" -days 2 \
  -subj "/CN=Other CA" >/dev/null 2>&1
if osslsigncode verify -CAfile "$tmp/other.pem" -in "${files[0]}" >/dev/null 2>&1; then
  fail "$(basename "${files[0]}") verifies against a CA that did not issue its certificate"
else ok; fi
checks_done "signing test"
