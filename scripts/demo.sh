#!/usr/bin/env bash
# Installs what is needed, builds the programs, packs the bundled example
# application into a password-protected self-extracting archive and runs it:
# the graphical wizard when there is a display, the terminal wizard otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh build
# A fresh build folder is configured without the tests, whose frameworks the
# demo does not install; one that exists (scripts/test.sh made it) is kept.
[[ -f build/release/CMakeCache.txt ]] ||
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSFX_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target sfxwizard sfxpack

demo=build/demo
password=demo-2026
rm -rf "$demo" && mkdir -p "$demo"

# The password goes in on standard input so that it never shows in the
# process list.
printf '%s\n' "$password" | build/release/bin/sfxpack \
    --title "Corvadex Demo Application" \
    --target-dir "./corvadex-demo" \
    --licence examples/app/licence.txt \
    --deploy-licence LICENSE.txt \
    --password-file - \
    --autorun README.txt \
    -o "$demo/corvadex-demo-setup" \
    examples/app/files

cat <<MSG

Packed $demo/corvadex-demo-setup ($(stat -c %s "$demo/corvadex-demo-setup") bytes).
The archive's password is: $password
It installs into $demo/corvadex-demo unless you choose another folder.

MSG
cd "$demo"
exec ./corvadex-demo-setup
