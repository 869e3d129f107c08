#!/usr/bin/env bash
# What the safe target's checks cost per entry: two builds of extract_zip
# (bench/ExtractZip.cpp, the stub's engine) timed against each other, run
# in turn (A B A B ...) so that a drifting machine moves both, on FILES
# small files (1 KiB each, in 100 folders):
#   fresh:    into an empty folder, as an installation goes;
#   existing: into the tree that the same archive left, every entry met as
#             an existing file (the host answers Skip): the path on which
#             identities are looked up.
# Prints the median wall and CPU (user + system) seconds of each, and the
# difference per entry in microseconds.
# usage: bench/target_checks_cost.sh NEW_EXTRACT_ZIP BASELINE_EXTRACT_ZIP MAKE_BENCH_DATA [FILES [RUNS]]
#        (default 20000 files, 10 runs each)
set -euo pipefail

new=$1
baseline=$2
maker=$3
files=${4:-20000}
runs=${5:-10}

work=$(mktemp -d "${TMPDIR:-/tmp}/sfx-target-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$maker" "$work/data" "$files" "${files}k"
(cd "$work/data" && zip -q -r "$work/data.zip" .)

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# compare LABEL FRESH(0/1): runs both in turn, prints one row each and the difference.
compare() {
  local label=$1 fresh=$2
  : >"$work/new.txt"
  : >"$work/baseline.txt"
  for ((i = 0; i < runs; i++)); do
    for side in new baseline; do
      local program=$new out=$work/a
      [[ $side == baseline ]] && program=$baseline out=$work/b
      if ((fresh)); then rm -rf "$out" && mkdir "$out"; fi
      /usr/bin/time -f '%e %U %S' -a -o "$work/$side.txt" "$program" "$work/data.zip" "$out"
    done
  done
  local wall_new cpu_new wall_base cpu_base
  wall_new=$(awk '{ print $1 }' "$work/new.txt" | median)
  cpu_new=$(awk '{ print $2 + $3 }' "$work/new.txt" | median)
  wall_base=$(awk '{ print $1 }' "$work/baseline.txt" | median)
  cpu_base=$(awk '{ print $2 + $3 }' "$work/baseline.txt" | median)
  printf '| %-9s | new %6.2f s wall, %6.2f s cpu | baseline %6.2f s wall, %6.2f s cpu | %+6.1f us wall, %+6.1f us cpu per entry |\n' \
    "$label" "$wall_new" "$cpu_new" "$wall_base" "$cpu_base" \
    "$(awk -v a="$wall_new" -v b="$wall_base" -v n="$files" 'BEGIN { print (a - b) * 1e6 / n }')" \
    "$(awk -v a="$cpu_new" -v b="$cpu_base" -v n="$files" 'BEGIN { print (a - b) * 1e6 / n }')"
}

echo "$files files of 1 KiB, $runs runs each ($(nproc) CPUs)"
compare fresh 1
rm -rf "$work/a" "$work/b" && mkdir "$work/a" "$work/b"
"$new" "$work/data.zip" "$work/a"
"$baseline" "$work/data.zip" "$work/b"
compare existing 0
