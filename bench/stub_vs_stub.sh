#!/usr/bin/env bash
# Times two stubs on the same installations: the same data packed around
# each by one sfxpack (so the archives differ in their stub alone), plain,
# in the authenticated format and in the legacy one, installed in turns
# A B B A A B ... (`setup --unattended --target DIR`), so that neither stub
# always runs first. Prints the medians of wall time and of CPU time (user +
# system) and the ratio of B's CPU time to A's; on a machine that others
# share the CPU times are the figures to compare.
#
# usage: bench/stub_vs_stub.sh STUB_A STUB_B [TOTAL_MIB [FILES [ROUNDS]]]   (default 512 4000 8)
# BUILD_DIR: a build with sfxpack and make_bench_data (default build/release).
# The scratch folder (about 4 x TOTAL MiB) goes under $TMPDIR or /tmp.
set -euo pipefail

stub_a=$(realpath "$1")
stub_b=$(realpath "$2")
total_mib=${3:-512}
files=${4:-4000}
rounds=${5:-8}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/release}

work=$(mktemp -d "${TMPDIR:-/tmp}/sfx-stub-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
printf 'Bench-Mark 2024 horse\n' >"$work/password"
"$build/bin/make_bench_data" "$work/data" "$files" "$total_mib" >/dev/null

declare -A protection=([plain]="" [new]="--password-file $work/password"
                       [legacy]="--legacy-protection --password-file $work/password")
formats=(plain new legacy)
for format in "${formats[@]}"; do
  for side in a b; do
    stub=$stub_a
    [[ $side == b ]] && stub=$stub_b
    # shellcheck disable=SC2086  # the options are words
    "$build/bin/sfxpack" --quiet --stub "$stub" ${protection[$format]} -o "$work/$format-$side" "$work/data" \
      >/dev/null 2>&1
  done
done

run() {  # ARCHIVE: prints "wall:cpu"
  local args=(--unattended --target "$work/out")
  [[ $1 != plain-* ]] && args+=(--password-file "$work/password")
  rm -rf "$work/out" && sync
  /usr/bin/time -f '%e:%U:%S' -o "$work/time.txt" "$work/$1" "${args[@]}" >/dev/null
  awk -F: '{ printf "%s:%.2f", $1, $2 + $3 }' "$work/time.txt"
}

declare -A samples
for ((r = 0; r < rounds; r++)); do
  order=(a b)
  ((r % 2 == 1)) && order=(b a)
  for format in "${formats[@]}"; do
    for side in "${order[@]}"; do samples[$format-$side]+="$(run "$format-$side") "; done
  done
done
# Both stubs' last trees equal the source.
for side in a b; do
  run "plain-$side" >/dev/null
  diff -r "$work/data" "$work/out" >/dev/null || { echo "stub $side installed a different tree" >&2; exit 1; }
done

median() { tr ' ' '\n' | grep . | cut -d: -f"$1" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "A: $stub_a"
echo "B: $stub_b"
echo "Installations of $(du -sm "$work/data" | cut -f1) MiB in $files files, $rounds each in turns (load average $(cut -d' ' -f1-3 /proc/loadavg) at the end)"
echo
echo "| archive | A wall | B wall | A CPU | B CPU | B / A CPU |"
echo "|---|---|---|---|---|---|"
for format in "${formats[@]}"; do
  awk -v n="$format" -v aw="$(median 1 <<<"${samples[$format-a]}")" -v bw="$(median 1 <<<"${samples[$format-b]}")" \
      -v ac="$(median 2 <<<"${samples[$format-a]}")" -v bc="$(median 2 <<<"${samples[$format-b]}")" \
      'BEGIN { printf "| %s | %.2f s | %.2f s | %.2f s | %.2f s | %.2fx |\n", n, aw, bw, ac, bc, bc / ac }'
done
