#!/usr/bin/env bash
# A publisher signs a packed Windows archive: the Linux packer writes
# setup.exe around the real stub, osslsigncode signs it with a certificate
# made here and thrown away, verifies it, and the signed archive installs
# under Wine (its blocks are still found). A signed archive changed
# afterwards fails the verification; a signed stub is refused by the packer.
# Usage: sign_packed_archive.sh SFXPACK STUB WINE_RUN WINE_PREFIX
set -Eeuo pipefail
trap 'echo "sign_packed_archive.sh: line $LINENO failed: $BASH_COMMAND" >&2' ERR
sfxpack=$1 stub=$2 wine_run=$3 prefix=$4

fail() { echo "FAILED: $*" >&2; exit 1; }
for tool in osslsigncode openssl python3; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
winpath() { local p=${1//\//\\}; echo "Z:$p"; }

mkdir -p "$work/content/docs"
printf 'hello\n' >"$work/content/readme.txt"
head -c 300000 /dev/urandom >"$work/content/docs/data.bin"
"$sfxpack" --windows --stub "$stub" --title Signed --quiet -o "$work/setup.exe" "$work/content"

# The checksum written in a file is the one osslsigncode computes: every
# checksum it prints (one line when they agree; the stored one and the
# computed one when they do not) is the stored one, which is not 0.
stored_checksum() {
  python3 - "$1" <<'PY'
import sys
data = open(sys.argv[1], "rb").read(4096)
optional = int.from_bytes(data[0x3c:0x40], "little") + 24
print("%08X" % int.from_bytes(data[optional + 64:optional + 68], "little"))
PY
}
check_checksum() {
  local stored printed
  stored=$(stored_checksum "$1")
  printed=$(grep -i "PE checksum" "$2" | grep -o '[0-9A-Fa-f]\{8\}' | tr 'a-f' 'A-F' | sort -u)
  [[ $stored != 00000000 && $printed == "$stored" ]] && ! grep -qi "mismatch" "$2" ||
    fail "the checksum of $1 ($stored) is not the one osslsigncode computes: $(cat "$2")"
}
osslsigncode verify -in "$work/setup.exe" >"$work/unsigned.txt" 2>&1 || true
check_checksum "$work/setup.exe" "$work/unsigned.txt"

# A throw-away code-signing certificate, valid for two days.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Throw-away test publisher" \
  -addext keyUsage=critical,digitalSignature -addext extendedKeyUsage=codeSigning \
  -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
osslsigncode sign -certs "$work/cert.pem" -key "$work/key.pem" -h sha256 -n "Signed test archive" \
  -in "$work/setup.exe" -out "$work/signed.exe" >/dev/null
osslsigncode verify -CAfile "$work/cert.pem" -in "$work/signed.exe" >"$work/verify.txt" 2>&1 ||
  fail "the signed archive does not verify: $(cat "$work/verify.txt")"
check_checksum "$work/signed.exe" "$work/verify.txt"

# Signing appended the certificate table and changed nothing else but the
# checksum and the table's directory entry: the archive's bytes stay.
# (Prints a file's first LENGTH bytes with those two fields zeroed.)
without_signature_fields() {
  python3 - "$1" "$2" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read()[:int(sys.argv[2])])
optional = int.from_bytes(data[0x3c:0x40], "little") + 24
plus = int.from_bytes(data[optional:optional + 2], "little") == 0x20b
security = optional + (112 if plus else 96) + 4 * 8
data[optional + 64:optional + 68] = bytes(4)
data[security:security + 8] = bytes(8)
sys.stdout.buffer.write(data)
PY
}
size=$(stat -c %s "$work/setup.exe")
cmp -s <(without_signature_fields "$work/setup.exe" "$size") <(without_signature_fields "$work/signed.exe" "$size") ||
  fail "signing changed more of the archive than the checksum and the certificate entry"

# The signed archive installs under Wine: the stub finds its blocks.
"$wine_run" "$prefix" "$work/signed.exe" --unattended --target "$(winpath "$work/target")" >"$work/run.txt" 2>&1 ||
  fail "the signed archive did not install: $(cat "$work/run.txt")"
diff -r "$work/content" "$work/target" || fail "the installed tree differs from the packed one"

# One byte of the payload changed after signing: the signature no longer holds.
python3 - "$work/signed.exe" "$work/content/docs/data.bin" "$work/tampered.exe" <<'PY'
import sys
archive = bytearray(open(sys.argv[1], "rb").read())
piece = open(sys.argv[2], "rb").read()[1000:1064]
at = archive.find(piece)
if at < 0 or archive.find(piece, at + 1) >= 0:
    sys.exit("the payload's bytes are not found once in the archive")
archive[at + 10] ^= 0x01
open(sys.argv[3], "wb").write(archive)
PY
if osslsigncode verify -CAfile "$work/cert.pem" -in "$work/tampered.exe" >"$work/tampered.txt" 2>&1; then
  fail "an archive changed after signing still verifies: $(cat "$work/tampered.txt")"
fi

# Signing comes after packing: a signed stub, or a signed archive given as
# the stub, is refused and nothing is written.
osslsigncode sign -certs "$work/cert.pem" -key "$work/key.pem" -h sha256 -in "$stub" -out "$work/signed-stub.exe" >/dev/null
for signed in "$work/signed-stub.exe" "$work/signed.exe"; do
  if "$sfxpack" --windows --stub "$signed" --quiet -o "$work/again.exe" "$work/content" 2>"$work/refused.txt"; then
    fail "the packer took the signed stub $signed"
  fi
  grep -q "the stub is signed" "$work/refused.txt" || fail "refused for another reason: $(cat "$work/refused.txt")"
  [[ ! -e $work/again.exe ]] || fail "a refused packing left an output"
done
echo "ok"
