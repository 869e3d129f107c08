#!/usr/bin/env bash
# Installs what is needed, builds the programs and runs the main job on the
# bundled example: flashimg turns examples/site into a flash image.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$(nproc)" --target flashimg

# flashimg writes its response files beside the listed files, so it works on
# a copy of the site and leaves the repository clean.
demo=build/demo
rm -rf "$demo" && mkdir -p "$demo" && cp -r examples/site "$demo"/
cd "$demo/site"
../../release/flashimg/flashimg files.lst ../site.img
echo
echo
echo "== wrote $demo/site.img ($(stat -c %s ../site.img) bytes); its first 128 bytes:"
od -A x -t x1z -N 128 ../site.img
