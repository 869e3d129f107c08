#!/usr/bin/env bash
# Installs the Debian packages of the named purposes, all of them by default:
#   build    building the programs, running the demos, installing them and
#            making the Debian package
#   tests    what the tests, the sanitizer and fuzz builds and the
#            benchmarks need beyond that
#   windows  the Windows build (the mingw-w64 cross compiler) and Wine, which
#            runs its tests
# Usage: install-deps.sh [build] [tests] [windows]
# Safe to run again: it does nothing when all are present.
set -euo pipefail

build=(
  # toolchain; build-essential brings dpkg-dev, which the Debian package needs
  build-essential cmake ninja-build pkg-config python3
  # libraries we link against
  zlib1g-dev libssl-dev libdeflate-dev nettle-dev
  libfltk1.3-dev libxcursor-dev libxinerama-dev libxft-dev libxfixes-dev
)
tests=(
  # the fuzz build and LeakSanitizer's run-time
  clang libclang-rt-14-dev
  # test and benchmark frameworks, and libzip, which writes test archives
  libgtest-dev libgmock-dev libbenchmark-dev libzip-dev
  # tools the tests drive: archivers to compare with, an HTTP client,
  # a virtual X server and input/screenshot tools for the graphical tests
  curl zip unzip p7zip-full libarchive-tools
  # ZIP files written by other tools, for the corpus installation test
  python3-pip-whl python3-setuptools-whl libcommons-lang3-java libcommons-io-java
  libjsr305-java libslf4j-java libguice-java
  xvfb xauth xdotool x11-utils imagemagick
  # a browser that loads the example site from a flash image, and man, which
  # checks the manual pages
  chromium man-db
)
windows=(
  # the Windows build: the mingw-w64 cross compiler, zlib built for it, and
  # Wine to run its tests; osslsigncode signs a packed archive as a publisher
  # would (with openssl, which makes the certificate)
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine osslsigncode openssl
)

(($#)) || set -- build tests windows
packages=()
for purpose in "$@"; do
  case $purpose in
    build) packages+=("${build[@]}") ;;
    tests) packages+=("${tests[@]}") ;;
    windows) packages+=("${windows[@]}") ;;
    *) echo "install-deps.sh: unknown purpose '$purpose' (build, tests or windows)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [[ $(id -u) -ne 0 ]]; then SUDO=sudo; else SUDO=; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
