#!/usr/bin/env bash
# Times the extraction engine (bench/ExtractZip.cpp, the stub's engine over a
# mapped archive) against `bsdtar -xf` on archives made for the run, in
# pairs: each round runs ours and the peer one after the other (A B A B ...),
# and the table gives the medians and their ratio next to the goal.
#
#   many:      TOTAL MiB in FILES files (100 folders)
#   single:    TOTAL MiB in one file
#   tiny:      TINY files of 1 KiB
#   protected: the "many" archive encrypted as a password-protected payload,
#              timed against our own plain extraction of the same archive
#
# The data is text-like (words and numbers from a seeded generator; deflate
# shrinks it to about a quarter), packed by Info-ZIP zip at its default
# level. Peak memory is the maximum resident set (which counts the mapped
# archive and written pages of mapped output files); "own" memory is the
# engine's anonymous memory alone, sampled after every entry in a separate
# run (extract_zip --memory). Every output tree is compared with its source
# once. Writes go to the page cache: `sync` runs between runs, untimed.
#
# usage: bench/extract_vs_bsdtar.sh [TOTAL_MIB [FILES [TINY [ROUNDS]]]]   (default 1024 10000 20000 5)
# Builds the benchmark targets in build/bench (Release) unless BUILD_DIR
# names a build directory configured with -DSFX_BENCH=ON. The scratch folder
# (about 4 x TOTAL MiB) goes under $TMPDIR or /tmp and is removed at the end.
set -euo pipefail

total_mib=${1:-1024}
files=${2:-10000}
tiny=${3:-20000}
rounds=${4:-5}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/bench}
password='Bench-Mark 2024'
initial_chain_block=5BC17A2E94D3086FE23D71A94CB61F85

if [[ -z ${BUILD_DIR:-} ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSFX_BENCH=ON -DSFX_TESTS=OFF -DSFX_GUI=OFF >/dev/null
fi
cmake --build "$build" --target extract_zip make_bench_data >/dev/null
extract=$build/bin/extract_zip

work=$(mktemp -d "${TMPDIR:-/tmp}/sfx-extract-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

make_archive() {  # NAME COUNT SIZE (MiB, or KiB with a k suffix)
  "$build/bin/make_bench_data" "$work/$1" "$2" "$3"
  (cd "$work/$1" && zip -q -r "$work/$1.zip" .)
}

# The archive as sfxpack stores a protected payload: whole 16-byte blocks
# AES-128-CBC encrypted under the password's key, a shorter tail plain.
protect() {  # ZIP OUT
  local size whole key
  size=$(stat -c %s "$1")
  whole=$((size - size % 16))
  key=$("$extract" --key-of "$password")
  head -c "$whole" "$1" | openssl enc -aes-128-cbc -nopad -K "$key" -iv "$initial_chain_block" >"$2"
  tail -c "$((size - whole))" "$1" >>"$2"
}

# time_once OUT_VAR COMMAND...: one extraction into an empty $work/out;
# appends "wall peak_kib" to the array named OUT_VAR.
time_once() {
  local -n samples=$1; shift
  rm -rf "$work/out" && mkdir "$work/out" && sync
  /usr/bin/time -f '%e %M' -o "$work/time.txt" "$@" >/dev/null
  samples+=("$(cat "$work/time.txt")")
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column_of() { local -n s=$1; printf '%s\n' "${s[@]}" | awk -v c="$2" '{ print $c }'; }

# pair WORK GOAL OURS_LABEL PEER_LABEL -- OURS... -- PEER...: prints one row.
pair() {
  local work_label=$1 goal=$2 ours_label=$3 peer_label=$4; shift 4
  [[ $1 == -- ]] && shift
  local ours_cmd=() peer_cmd=()
  while [[ $1 != -- ]]; do ours_cmd+=("$1"); shift; done
  shift
  peer_cmd=("$@")
  local ours=() peer=()
  for ((r = 0; r < rounds; r++)); do
    time_once ours "${ours_cmd[@]}"
    time_once peer "${peer_cmd[@]}"
  done
  local ours_wall peer_wall ours_rss peer_rss
  ours_wall=$(column_of ours 1 | median)
  peer_wall=$(column_of peer 1 | median)
  ours_rss=$(column_of ours 2 | sort -g | tail -1)
  peer_rss=$(column_of peer 2 | sort -g | tail -1)
  awk -v w="$work_label" -v ol="$ours_label" -v pl="$peer_label" -v o="$ours_wall" -v p="$peer_wall" \
      -v g="$goal" -v orss="$ours_rss" -v prss="$peer_rss" 'BEGIN {
        ratio = o / p
        printf "| %s | %s %.2f s | %s %.2f s | %.2fx | <= %.1fx | %s | %.0f / %.0f MiB |\n",
               w, ol, o, pl, p, ratio, g, (ratio <= g ? "met" : "not met"), orss / 1024, prss / 1024 }'
}

check_tree() {  # SOURCE_DIR EXTRACT_ARGS...
  local source=$1; shift
  rm -rf "$work/out" && mkdir "$work/out"
  "$extract" "$@" "$work/out" >/dev/null
  diff -r "$source" "$work/out" >/dev/null || { echo "extract_zip $*: output differs from the source" >&2; exit 1; }
}

echo "Extraction, $rounds paired rounds, medians of wall time ($(nproc) CPUs: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'); load average $(cut -d' ' -f1-3 /proc/loadavg) at the start)"
make_archive many "$files" "$total_mib"
make_archive single 1 "$total_mib"
make_archive tiny "$tiny" "${tiny}k"
protect "$work/many.zip" "$work/protected.zip"
for name in many single tiny; do check_tree "$work/$name" "$work/$name.zip"; done
check_tree "$work/many" --password "$password" "$work/protected.zip"

echo
echo "| work | ours | peer | peer | ratio | goal | | peak RSS ours / peer |"
echo "|---|---|---|---|---|---|---|---|"
pair "$total_mib MiB in $files files ($(du -m "$work/many.zip" | cut -f1) MiB ZIP)" 0.5 extract_zip "bsdtar -xf" \
  -- "$extract" "$work/many.zip" "$work/out" -- bsdtar -xf "$work/many.zip" -C "$work/out"
pair "$total_mib MiB in one file ($(du -m "$work/single.zip" | cut -f1) MiB ZIP)" 0.6 extract_zip "bsdtar -xf" \
  -- "$extract" "$work/single.zip" "$work/out" -- bsdtar -xf "$work/single.zip" -C "$work/out"
pair "$tiny files of 1 KiB" 0.8 extract_zip "bsdtar -xf" \
  -- "$extract" "$work/tiny.zip" "$work/out" -- bsdtar -xf "$work/tiny.zip" -C "$work/out"
pair "the $files files, password-protected" 1.1 "extract_zip --password" "extract_zip (plain)" \
  -- "$extract" --password "$password" "$work/protected.zip" "$work/out" -- "$extract" "$work/many.zip" "$work/out"

echo
rm -rf "$work/out" && mkdir "$work/out"
echo "Own memory of the engine (anonymous, sampled after every entry; goal for the protected install: under 16 MiB):"
echo "  plain:     $("$extract" --memory "$work/many.zip" "$work/out")"
rm -rf "$work/out" && mkdir "$work/out"
echo "  protected: $("$extract" --memory --password "$password" "$work/protected.zip" "$work/out")"
rm -rf "$work/out" && mkdir "$work/out"
echo "  one file:  $("$extract" --memory "$work/single.zip" "$work/out")"
