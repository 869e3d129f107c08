#!/usr/bin/env bash
# Installs what is needed, builds the programs and runs the main job on the
# bundled example site: flashimg turns examples/site into a flash image.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh build
# A fresh build folder is configured without the tests, whose frameworks the
# demo does not install; one that exists (scripts/test.sh made it) is kept.
[[ -f build/release/CMakeCache.txt ]] ||
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSFX_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target flashimg

# flashimg writes its response files beside the listed files, so it works on
# a copy of the site and leaves the repository clean. Its folder is its own,
# apart from the installer demo's build/demo.
demo=build/flashimg-demo
rm -rf "$demo" && mkdir -p "$demo" && cp -r examples/site "$demo"/
cd "$demo/site"
../../release/bin/flashimg files.lst ../site.img
echo
echo "== response files written beside the listed files:"
find . -name '*.htp' -printf '  %p (%s bytes)\n' | sort
echo
echo "== wrote $demo/site.img ($(stat -c %s ../site.img) bytes); its header, big-endian:"
od -A d -t x1z -N 16 ../site.img
echo "   and its file table:"
python3 - ../site.img <<'PY'
import struct, sys
image = open(sys.argv[1], "rb").read()
magic, size, count, table = struct.unpack_from(">4sIII", image, 0)
print(f"  magic {magic.decode()}, image size {size}, {count} files, file table at {table}")
names = image[17:table].split(b"\0")
for i in range(count):
    offset, length, code = struct.unpack_from(">II4s", image, table + 12 * i)
    print(f"  {names[i].decode():<16} {code.decode()}  response at {offset:5}, {length:4} bytes")
PY
echo
echo "== the first response in the image, as the server sends it:"
python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(); t=struct.unpack_from(">I",d,12)[0]; o,l=struct.unpack_from(">II",d,t); sys.stdout.write(d[o:o+l].decode("latin-1"))' ../site.img | sed 's/\r$//'
