#!/usr/bin/env bash
# Installs what is needed, builds from scratch and runs every test:
# the plain build, the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, the Windows build with its tests under Wine,
# and each fuzz target for a fixed time.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-20}
passed=0
skipped=0

# Runs one build's tests and adds them to the count of the closing line.
run_ctest() {
  local log
  log=$(mktemp)
  ctest --test-dir "$@" --output-on-failure -j "$jobs" | tee "$log"
  local total not_run
  total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
  not_run=$(grep -c '(Skipped)$' "$log" || true)
  passed=$((passed + ${total:-0} - not_run))
  skipped=$((skipped + not_run))
  rm -f "$log"
}

echo "== plain build"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DSFX_WERROR=ON -DSFX_BENCH=ON -DSFX_TESTS=ON -DSFX_WINDOWS_STUB=
cmake --build build/release -j "$jobs"
run_ctest build/release

echo "== sanitizer build (ASan + UBSan)"
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DSFX_WERROR=ON -DSFX_SANITIZE=ON
cmake --build build/sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_ctest build/sanitize

echo "== Windows build (mingw-w64, tests under Wine)"
cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSFX_WERROR=ON \
      -DSFX_HOST_SFXPACK="$PWD/build/release/bin/sfxpack"
cmake --build build/windows -j "$jobs"
run_ctest build/windows
# Wine's server would linger for a few seconds; end it with the tests.
WINEPREFIX="$PWD/build/windows/wine-prefix" wineserver -k 2>/dev/null || true

echo "== installation and Debian package with the Windows stub"
# The plain build takes the Windows stub just built, so that its
# installation and package carry it and their sfxpack --windows finds it.
cmake build/release -DSFX_WINDOWS_STUB="$PWD/build/windows/bin/sfxwizard.exe" >/dev/null
cmake --build build/release -j "$jobs"
run_ctest build/release -R '^package\.'

echo "== fuzz targets (${fuzz_seconds}s each)"
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DSFX_FUZZ=ON -DSFX_TESTS=OFF -DSFX_GUI=OFF
cmake --build build/fuzz -j "$jobs"
bash scripts/run-fuzzers.sh build/fuzz "$fuzz_seconds"
fuzzers=$(find build/fuzz/bin -maxdepth 1 -name 'fuzz_*' -type f -executable | wc -l)

# Every step above stops the script at its first failure, so reaching this
# line means that nothing failed.
echo "tests: $((passed + fuzzers)) passed, 0 failed, $skipped skipped"
