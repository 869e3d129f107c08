#!/usr/bin/env bash
# Times whole installations by the stub, as a user runs them
# (`setup --unattended --target DIR [--password-file FILE]`), of the same
# payload packed four ways, in turns (A B C D A B C D ...):
#   before:  plain, packed and installed by the programs of BEFORE_DIR (an
#            earlier build: the stub before its payload check), when given
#   plain:   no password (the payload's CRC-32 is checked before the first file)
#   legacy:  sfxpack --legacy-protection (AES-128, PWDTEST)
#   new:     sfxpack's default protection (PBKDF2, AES-256, HMAC-SHA256)
# and prints the medians of wall time and of CPU time (user + system) and
# their ratios to plain (and of plain to before). On a machine that others
# share the CPU times are the figures to compare. The protected rows are also split: the password check
# alone (`--list`, which checks the password and reads only the central
# directory) against plain's `--list`.
#
# usage: bench/install_vs_plain.sh [TOTAL_MIB [FILES [ROUNDS]]]   (default 1024 10000 5)
# BUILD_DIR: a build with sfxpack, sfxwizard and make_bench_data (default
# build/release); BEFORE_DIR: an earlier build for the "before" row;
# SOURCE_DIR: a folder to pack instead of generated data. The scratch folder
# (about 3 x TOTAL MiB) goes under $TMPDIR or /tmp.
set -euo pipefail

total_mib=${1:-1024}
files=${2:-10000}
rounds=${3:-5}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/release}
before=${BEFORE_DIR:-}

work=$(mktemp -d "${TMPDIR:-/tmp}/sfx-install-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
printf 'Bench-Mark 2024 horse\n' >"$work/password"

data=${SOURCE_DIR:-$work/data}
[[ -n ${SOURCE_DIR:-} ]] || "$build/bin/make_bench_data" "$data" "$files" "$total_mib" >/dev/null
pack() {  # BIN_DIR OUT OPTIONS...
  local bin=$1 out=$2; shift 2
  "$bin/sfxpack" --quiet --stub "$bin/sfxwizard" "$@" -o "$out" "$data" >/dev/null
}
pack "$build/bin" "$work/plain" 
pack "$build/bin" "$work/legacy" --legacy-protection --password-file "$work/password" 2>/dev/null
pack "$build/bin" "$work/new" --password-file "$work/password"
names=(plain legacy new)
if [[ -n $before ]]; then
  pack "$before/bin" "$work/before"
  names=(before "${names[@]}")
fi

run() {  # NAME ACTION...
  local name=$1; shift
  local args=(--unattended)
  [[ $# -eq 0 ]] && args+=(--target "$work/out")
  [[ $name == legacy || $name == new ]] && args+=(--password-file "$work/password")
  rm -rf "$work/out" && sync
  /usr/bin/time -f '%e:%U:%S' -o "$work/time.txt" "$work/$name" "${args[@]}" "$@" >/dev/null
  awk -F: '{ printf "%s:%.2f", $1, $2 + $3 }' "$work/time.txt"
}

declare -A install list
for ((r = 0; r < rounds; r++)); do
  for name in "${names[@]}"; do install[$name]+="$(run "$name") "; done
  for name in "${names[@]}"; do list[$name]+="$(run "$name" --list) "; done
done
# The last run's tree equals the source.
rm -rf "$work/out" && run "${names[-1]}" >/dev/null
diff -r "$data" "$work/out" >/dev/null || { echo "the installed tree differs from the source" >&2; exit 1; }

# median SAMPLES FIELD: the median of field 1 (wall) or 2 (CPU) of "wall:cpu" samples.
median() { tr ' ' '\n' | grep . | cut -d: -f"$1" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "Installations of $(du -sm "$data" | cut -f1) MiB in $(find "$data" -type f | wc -l) files, $rounds rounds in turns (load average $(cut -d' ' -f1-3 /proc/loadavg) at the end)"
echo
echo "| archive | install wall | install CPU | CPU / plain | --list wall | --list CPU |"
echo "|---|---|---|---|---|---|"
plain_cpu=$(median 2 <<<"${install[plain]}")
for name in "${names[@]}"; do
  awk -v n="$name" -v w="$(median 1 <<<"${install[$name]}")" -v c="$(median 2 <<<"${install[$name]}")" \
      -v p="$plain_cpu" -v lw="$(median 1 <<<"${list[$name]}")" -v lc="$(median 2 <<<"${list[$name]}")" \
      'BEGIN { printf "| %s | %.2f s | %.2f s | %.2fx | %.2f s | %.2f s |\n", n, w, c, c / p, lw, lc }'
done
