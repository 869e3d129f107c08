#!/usr/bin/env bash
# flashimg against cat on the same files: generates a site of FILES files of
# SIZE_KIB KiB each, then runs flashimg (list -> response files + image) and
# `cat` of the listed files into one file, in pairs, ROUNDS times, and prints
# the median and fastest wall time of each and the ratio of the medians. The
# image is checked after the last round: every response file is the HTTP
# header and the file's bytes, and the image ends with the responses in list
# order.
#
#   bench/flashimg_vs_cat.sh [FILES] [SIZE_KIB] [ROUNDS]      (64 1024 15)
#   BUILD_DIR=build/release bench/flashimg_vs_cat.sh           (an existing build)
#
# The scratch folder (about 3 times FILES x SIZE_KIB) goes under $TMPDIR or
# /tmp and is removed at the end.
set -euo pipefail

files=${1:-64}
size_kib=${2:-1024}
rounds=${3:-15}
root=$(cd "$(dirname "$0")/.." && pwd)

if [[ -n ${BUILD_DIR:-} ]]; then
  build=$(cd "$BUILD_DIR" && pwd)
else
  build=$root/build/bench
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSFX_BENCH=ON -DSFX_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j 2 --target flashimg >/dev/null
flashimg=$build/bin/flashimg

work=$(mktemp -d "${TMPDIR:-/tmp}/flashimg-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/site"
names=()
for ((i = 0; i < files; ++i)); do
  name=$(printf 'file%02d.bin' "$i")
  head -c "$((size_kib * 1024))" /dev/urandom >"$work/site/$name"
  names+=("$name")
done
printf '%s\n' "${names[@]}" >"$work/site/files.lst"
cd "$work/site"

now_ns() { date +%s%N; }

run_flashimg() { "$flashimg" files.lst ../image.bin >/dev/null; }
run_cat() { cat "${names[@]}" >../cat.out; }

# One warm-up run each, so that both read from the page cache and replace
# outputs of the same size.
run_flashimg
run_cat

flashimg_ms=()
cat_ms=()
for ((round = 0; round < rounds; ++round)); do
  start=$(now_ns); run_flashimg; end=$(now_ns)
  flashimg_ms+=("$(((end - start) / 1000))")
  start=$(now_ns); run_cat; end=$(now_ns)
  cat_ms+=("$(((end - start) / 1000))")
done

# The last image: each response file is its header and the file's bytes, and
# the image ends with the responses, in list order.
size=$((size_kib * 1024))
responses=()
for name in "${names[@]}"; do
  response=${name%.bin}_bin.htp
  head -c 200 "$response" | grep -aq "Content-length: $size"$'\r' || { echo "wrong header in $response" >&2; exit 1; }
  tail -c "$size" "$response" | cmp -s - "$name" || { echo "wrong body in $response" >&2; exit 1; }
  responses+=("$response")
done
total=$(cat "${responses[@]}" | wc -c)
tail -c "$total" ../image.bin | cmp -s - <(cat "${responses[@]}") || { echo "image does not end with the responses" >&2; exit 1; }

stats() { # prints "median fastest" of microsecond figures, in seconds
  printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.3f %.3f", m / 1e6, v[1] / 1e6 }'
}
read -r flashimg_median flashimg_fastest <<<"$(stats "${flashimg_ms[@]}")"
read -r cat_median cat_fastest <<<"$(stats "${cat_ms[@]}")"
ratio=$(awk -v a="$flashimg_median" -v b="$cat_median" 'BEGIN { printf "%.2f", a / b }')

echo "$files files of $size_kib KiB, $rounds rounds in pairs (flashimg, cat); image checked"
echo
echo "| contender | median wall | fastest wall |"
echo "|---|---|---|"
echo "| \`flashimg files.lst image.bin\` | ${flashimg_median} s | ${flashimg_fastest} s |"
echo "| \`cat <files> > out\` | ${cat_median} s | ${cat_fastest} s |"
echo
echo "flashimg / cat (medians): ${ratio}x"
