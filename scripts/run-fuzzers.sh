#!/usr/bin/env bash
# Runs every fuzz target found in a fuzz build for a fixed number of seconds,
# starting from its seed corpus in fuzz/corpus/<target>. Any crash fails.
set -euo pipefail
build=${1:?fuzz build directory}
seconds=${2:-20}
root=$(cd "$(dirname "$0")/.." && pwd)

shopt -s nullglob
targets=("$build"/bin/fuzz_*)
if ((${#targets[@]} == 0)); then
  echo "no fuzz targets built"
  exit 0
fi
for target in "${targets[@]}"; do
  [[ -x $target && -f $target ]] || continue
  name=$(basename "$target")
  work=$(mktemp -d)
  seeds="$root/fuzz/corpus/$name"
  [[ -d $seeds ]] && cp -r "$seeds"/. "$work"/
  echo "-- $name"
  "$target" -max_total_time="$seconds" -print_final_stats=1 \
            -artifact_prefix="$build/$name-" "$work" 2>&1 | tail -n 12
  rm -rf "$work"
done
