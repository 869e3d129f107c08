#!/usr/bin/env bash
# Times sfxpack against Info-ZIP `zip -r -q` on the same folder: TOTAL MiB in
# FILES files of text-like data from a seeded generator (bench/MakeBenchData.cpp).
# The two run in pairs (sfxpack, zip, sfxpack, zip, ...) ROUNDS times, so that
# a change in the machine's load hits both alike; each run writes a fresh
# output file. The script reports per contender the median and the fastest
# wall time, the median CPU time (user + system), the peak memory (maximum
# resident set size from /usr/bin/time -v) and the output size, then the
# ratios of the medians (wall and CPU: on a busy machine the wall time of a
# single-threaded contender stretches more than that of one that uses every
# core, so the CPU ratio tells the work done). It checks once that
# `unzip -t` accepts the payload.
# sfxpack runs with a stand-in stub of a few bytes: the stub is copied in
# front of the container unchanged, so its size only adds a copy.
#
# usage: bench/pack_vs_zip.sh [TOTAL_MIB [FILES [ROUNDS]]]   (default 1024 10000 3)
# Extra sfxpack options go in SFXPACK_OPTIONS (e.g. "--level 9" or
# "--password-file FILE"). Builds sfxpack and make_bench_data in build/bench
# (Release) unless BUILD_DIR names a build directory configured with
# -DSFX_BENCH=ON. The scratch folder (about 3 x TOTAL MiB) goes under $TMPDIR
# or /tmp and is removed at the end.
set -euo pipefail

total_mib=${1:-1024}
files=${2:-10000}
rounds=${3:-3}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/bench}
read -r -a sfxpack_options <<<"${SFXPACK_OPTIONS:-}"

if [[ -z ${BUILD_DIR:-} ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSFX_BENCH=ON -DSFX_TESTS=OFF -DSFX_GUI=OFF >/dev/null
fi
cmake --build "$build" --target sfxpack make_bench_data >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/sfx-pack-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/bin/make_bench_data" "$work/data" "$files" "$total_mib"
printf '#!/bin/sh\nexit 0\n' >"$work/stub"

declare -A walls cpus rss_max out_size

# run LABEL OUTPUT COMMAND...: one timed run; appends to the label's figures.
run() {
  local label=$1 output=$2; shift 2
  rm -f "$output"
  (cd "$work/data" && /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null)
  local elapsed rss
  elapsed=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt")
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
  walls[$label]+="$(awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }' <<<"$elapsed") "
  cpus[$label]+="$(awk -F': ' '/User time|System time/ { s += $2 } END { print s }' "$work/time.txt") "
  ((rss > ${rss_max[$label]:-0})) && rss_max[$label]=$rss
  out_size[$label]=$(stat -c %s "$output")
}

median() { tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
fastest() { tr ' ' '\n' | sed '/^$/d' | sort -g | head -1; }

for ((i = 0; i < rounds; i++)); do
  run sfxpack "$work/out.run" "$build/bin/sfxpack" --quiet "${sfxpack_options[@]}" --stub "$work/stub" -o "$work/out.run" .
  run zip "$work/out.zip" zip -r -q "$work/out.zip" .
done

# The payload must be a ZIP file that another reader accepts (not for an
# encrypted one, which only the stub can read).
if [[ " ${sfxpack_options[*]} " != *" --password"* ]]; then
  python3 - "$work/out.run" "$work/payload.zip" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
count, directory = struct.unpack_from("<IQ", data, len(data) - 20)
start = len(data) - struct.unpack_from("<Q", data, len(data) - 8)[0]
for i in range(count):
    entry = start + directory + 32 * i
    name = data[entry:entry + 16].rstrip(b"\0")
    offset, size = struct.unpack_from("<QQ", data, entry + 16)
    if name == b"ARCHIVE":
        open(sys.argv[2], "wb").write(data[start + offset:start + offset + size])
PY
  unzip -tq "$work/payload.zip" >/dev/null || { echo "unzip -t rejects the payload" >&2; exit 1; }
fi

echo "Packing $total_mib MiB in $files files, $rounds rounds of pairs ($(nproc) CPUs: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'); load average $(cut -d' ' -f1-3 /proc/loadavg))"
echo "sfxpack options: ${SFXPACK_OPTIONS:-(none)}"
echo
echo "| contender | median wall | fastest wall | median CPU | peak memory | output |"
echo "|---|---|---|---|---|---|"
for label in sfxpack zip; do
  printf '| %-10s | %7.2f s | %7.2f s | %7.2f s | %8.1f MiB | %8.1f MiB |\n' "$label" \
    "$(median <<<"${walls[$label]}")" "$(fastest <<<"${walls[$label]}")" "$(median <<<"${cpus[$label]}")" \
    "$(awk -v r="${rss_max[$label]}" 'BEGIN { print r / 1024 }')" \
    "$(awk -v s="${out_size[$label]}" 'BEGIN { print s / 1048576 }')"
done
echo
awk -v a="$(median <<<"${walls[sfxpack]}")" -v b="$(median <<<"${walls[zip]}")" \
  -v c="$(median <<<"${cpus[sfxpack]}")" -v d="$(median <<<"${cpus[zip]}")" \
  'BEGIN { printf "sfxpack / zip: %.2fx median wall, %.2fx median CPU\n", a / b, c / d }'
