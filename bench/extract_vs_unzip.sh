#!/usr/bin/env bash
# Times the extraction engine (bench/ExtractZip.cpp) against `unzip -q` and
# `bsdtar -xf` on two archives made for the run: TOTAL MiB in FILES files,
# and TOTAL MiB in a single file, both deflated by Info-ZIP zip from
# text-like data of a seeded generator. Each contender extracts each archive
# RUNS times into an empty folder; the script reports the median and the
# fastest wall time, the median CPU time (user + system) and the peak memory
# (maximum resident set size from /usr/bin/time -v), and checks once that our
# output equals the source.
#
# usage: bench/extract_vs_unzip.sh [TOTAL_MIB [FILES [RUNS]]]   (default 1024 10000 3)
# Builds the benchmark targets in build/bench (Release) unless BUILD_DIR
# names a build directory configured with -DSFX_BENCH=ON. The scratch folder
# (about 5 x TOTAL MiB) goes under $TMPDIR or /tmp and is removed at the end.
set -euo pipefail

total_mib=${1:-1024}
files=${2:-10000}
runs=${3:-3}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/bench}

if [[ -z ${BUILD_DIR:-} ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSFX_BENCH=ON -DSFX_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target extract_zip make_bench_data >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/sfx-extract-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

make_archive() {  # NAME COUNT
  "$build/bin/make_bench_data" "$work/$1" "$2" "$total_mib"
  (cd "$work/$1" && zip -q -r "$work/$1.zip" .)
}

# measure LABEL COMMAND...: RUNS extractions into $work/out; prints one row.
measure() {
  local label=$1; shift
  local walls=() cpus=() rss_max=0
  for ((i = 0; i < runs; i++)); do
    rm -rf "$work/out" && mkdir "$work/out"
    /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null
    local elapsed rss
    elapsed=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt")
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
    walls+=("$(awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }' <<<"$elapsed")")
    cpus+=("$(awk -F': ' '/User time|System time/ { s += $2 } END { print s }' "$work/time.txt")")
    ((rss > rss_max)) && rss_max=$rss
  done
  local cpu
  cpu=$(printf '%s\n' "${cpus[@]}" | sort -g | awk '{ c[NR] = $1 } END { print c[int((NR + 1) / 2)] }')
  printf '%s\n' "${walls[@]}" | sort -g | awk -v l="$label" -v r="$rss_max" -v m="$total_mib" -v c="$cpu" '
    { w[NR] = $1 } END {
      med = w[int((NR + 1) / 2)]
      printf "| %-24s | %7.2f s | %7.2f s | %7.2f s | %6.0f MiB/s | %8.1f MiB |\n", l, med, w[1], c, m / med, r / 1024 }'
}

echo "Extraction of $total_mib MiB, $runs runs each ($(nproc) CPUs: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'))"
for archive in "many:$files" "single:1"; do
  name=${archive%%:*}
  make_archive "$name" "${archive#*:}"
  zip_mib=$(du -m "$work/$name.zip" | cut -f1)
  echo
  echo "$name.zip: ${archive#*:} files, $total_mib MiB, $zip_mib MiB deflated"
  echo "| contender | median wall | fastest wall | median CPU | throughput (median wall) | peak memory |"
  echo "|---|---|---|---|---|---|"
  measure "extract_zip (engine)" "$build/bin/extract_zip" "$work/$name.zip" "$work/out"
  diff -r "$work/$name" "$work/out" >/dev/null || { echo "extract_zip: output differs from the source" >&2; exit 1; }
  measure "unzip -q" unzip -q "$work/$name.zip" -d "$work/out"
  measure "bsdtar -xf" bsdtar -xf "$work/$name.zip" -C "$work/out"
  rm -rf "$work/$name" "$work/$name.zip" "$work/out"
done
