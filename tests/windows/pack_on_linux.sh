#!/usr/bin/env bash
# The Linux packer writes a Windows archive around the stand-in stub, and the
# stub, run under Wine, finds every block with LoadFileResource.
# Usage: pack_on_linux.sh SFXPACK STUB_PROBE WINE_RUN WINE_PREFIX
set -euo pipefail
sfxpack=$1 probe=$2 wine_run=$3 prefix=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/content/docs"
printf 'hello\n' > "$work/content/readme.txt"
head -c 200000 /dev/urandom > "$work/content/docs/data.bin"
printf 'Licence text.\n' > "$work/licence.txt"   # 14 bytes; the block adds a NUL
printf 'correct horse battery\n' > "$work/password"

"$sfxpack" --windows --stub "$probe" --title Demo --licence "$work/licence.txt" --legacy-protection \
  --password-file "$work/password" -o "$work/setup.exe" "$work/content"
report=$("$wine_run" "$prefix" "$work/setup.exe" | tr -d '\r')
printf '%s\n' "$report"

fail() { echo "FAILED: $*" >&2; exit 1; }
grep -q '^LICENSE 15 ' <<<"$report" || fail "LICENSE is not the licence and its NUL"
grep -Eq '^PROJECT [1-9][0-9]* ' <<<"$report" || fail "PROJECT not found"
grep -Eq '^PWDTEST [1-9][0-9]* ' <<<"$report" || fail "PWDTEST not found"
# The encrypted payload holds at least the incompressible 200,000 bytes.
size=$(sed -n 's/^ARCHIVE \([0-9]*\) .*/\1/p' <<<"$report")
[[ -n $size && $size -gt 200000 ]] || fail "ARCHIVE missing or too small: '$size'"
grep -q '^manifest present$' <<<"$report" || fail "the stub's manifest was lost"
grep -q '^level "asInvoker"$' <<<"$report" || fail "the default execution level is not asInvoker"
if grep -q 'not restricted' <<<"$report"; then fail "library search not restricted"; fi

# --elevate: the same archive asks to run as an administrator, and still finds its blocks.
"$sfxpack" --windows --elevate --stub "$probe" --quiet -o "$work/admin.exe" "$work/content"
report=$("$wine_run" "$prefix" "$work/admin.exe" | tr -d '\r')
printf '%s\n' "$report"
grep -q '^level "requireAdministrator"$' <<<"$report" || fail "--elevate did not require an administrator"
grep -Eq '^ARCHIVE [1-9][0-9]* ' <<<"$report" || fail "ARCHIVE not found in the elevated archive"
echo "ok"
