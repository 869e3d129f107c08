#!/usr/bin/env bash
# Compares AES-128-CBC decryption of our cipher with `openssl enc`, with and
# without AES-NI, on one random file: wall time, throughput and peak memory
# (maximum resident set size from /usr/bin/time -v) of each; the throughput
# column is size / wall time and includes reading and writing the files. Then
# the decryption alone, in memory (Google Benchmark, medians of repetitions):
# our AES-instruction engine against OpenSSL with AES-NI, our table engine
# against OpenSSL without it, as ratios next to their goals.
#
# usage: bench/aes_vs_openssl.sh [SIZE_MIB]     (default 256)
# Builds the benchmark targets in build/bench (Release) unless BUILD_DIR
# names a build directory configured with -DSFX_BENCH=ON.
set -euo pipefail

size_mib=${1:-256}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/bench}
no_aesni='~0x200000200000000'

if [[ -z ${BUILD_DIR:-} ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSFX_BENCH=ON -DSFX_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target aes_decrypt_file aes_decrypt_benchmark >/dev/null

# Files in memory where possible, so that the disk does not set the pace.
if [[ -d /dev/shm && -w /dev/shm ]]; then work=$(mktemp -d -p /dev/shm); else work=$(mktemp -d); fi
trap 'rm -rf "$work"' EXIT

# A throw-away key and chain block for this run only; both are random bytes.
key=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
iv=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
head -c "$((size_mib * 1024 * 1024))" /dev/urandom > "$work/cipher.bin"

# run LABEL ENV... -- COMMAND...: times one decryption and checks its output.
run() {
  local label=$1; shift
  local envs=()
  while [[ $1 != -- ]]; do envs+=("$1"); shift; done
  shift
  rm -f "$work/plain.bin"
  env "${envs[@]}" /usr/bin/time -v -o "$work/time.txt" "$@" -K "$key" -iv "$iv" \
      -in "$work/cipher.bin" -out "$work/plain.bin"
  local elapsed rss seconds cpu
  elapsed=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt")
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
  cpu=$(awk -F': ' '/User time|System time/ { s += $2 } END { print s }' "$work/time.txt")
  seconds=$(awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }' <<<"$elapsed")
  if [[ -f $work/reference.bin ]]; then
    cmp -s "$work/plain.bin" "$work/reference.bin" || { echo "$label: output differs" >&2; exit 1; }
  else
    mv "$work/plain.bin" "$work/reference.bin"
  fi
  awk -v l="$label" -v s="$seconds" -v c="$cpu" -v m="$size_mib" -v r="$rss" \
      'BEGIN { printf "%-34s %7.2f s wall %7.2f s cpu %7.0f MiB/s %8.1f MiB peak\n", l, s, c, (s > 0 ? m / s : 0), r / 1024 }'
}

echo "AES-128-CBC decryption of $size_mib MiB, file to file ($(nproc) CPUs: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'))"
run "openssl enc (AES-NI)"            -- openssl enc -d -aes-128-cbc -nopad
run "openssl enc (no AES-NI)"         OPENSSL_ia32cap="$no_aesni" -- openssl enc -d -aes-128-cbc -nopad
run "sfxwizard CAesCipher (in place)" -- "$build/bin/aes_decrypt_file"

# In memory, in place, decryption alone: each engine of our cipher against
# OpenSSL in the same process, repeated; the medians give the ratios.
bm() {  # FILTER [ENV...]: median throughput in MiB/s of the one benchmark that FILTER selects
  local filter=$1; shift
  env "$@" "$build/bin/aes_decrypt_benchmark" --benchmark_filter="$filter" --benchmark_min_time=0.3 \
      --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null |
    awk '/_median/ { for (i = 1; i <= NF; i++) if ($i ~ /^bytes_per_second=/) {
           v = $i; sub(/bytes_per_second=/, "", v); unit = v; sub(/[0-9.]+/, "", unit); sub(/[a-zA-Z\/]+$/, "", v)
           f = unit ~ /^G/ ? 1024 : unit ~ /^M/ ? 1 : unit ~ /^k/ ? 1 / 1024 : 1 / 1048576
           print v * f } }'
}
buffer=$((64 << 20))
tables=$(bm "BM_CipherEngine/Tables/$buffer\$")
instructions=$(bm "BM_CipherEngine/AesInstructions/$buffer\$")
openssl_ni=$(bm "BM_OpenSslAes128CbcDecrypt/$buffer\$")
openssl_plain=$(bm "BM_OpenSslAes128CbcDecrypt/$buffer\$" OPENSSL_ia32cap="$no_aesni")
echo
echo "In memory, in place, 64 MiB, medians of 5 repetitions (Google Benchmark):"
echo "| ours | MiB/s | OpenSSL | MiB/s | ratio | goal |"
echo "|---|---|---|---|---|---|"
awk -v a="$instructions" -v b="$openssl_ni" 'BEGIN { printf "| AES instructions | %.0f | AES-NI | %.0f | %.2fx | >= 0.8x |\n", a, b, a / b }'
awk -v a="$tables" -v b="$openssl_plain" 'BEGIN { printf "| lookup tables | %.0f | without AES-NI | %.0f | %.2fx | >= 0.9x |\n", a, b, a / b }'
