#!/usr/bin/env bash
# Installs every Debian package that building, testing and running the
# project needs. Safe to run again: it does nothing when all are present.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  # libraries we link against
  zlib1g-dev libssl-dev libzip-dev libdeflate-dev
  libfltk1.3-dev libxcursor-dev libxinerama-dev libxft-dev libxfixes-dev
  # test and benchmark frameworks
  libgtest-dev libgmock-dev libbenchmark-dev
  # tools the tests drive: archivers to compare with, an HTTP client,
  # a virtual X server and input/screenshot tools for the graphical tests
  python3 curl zip unzip p7zip-full libarchive-tools
  # ZIP files written by other tools, for the corpus installation test
  python3-pip-whl python3-setuptools-whl libcommons-lang3-java libcommons-io-java
  libjsr305-java libslf4j-java libguice-java
  xvfb xauth xdotool x11-utils imagemagick
  # the Windows build: the mingw-w64 cross compiler, zlib built for it, and
  # Wine to run its tests
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [[ $(id -u) -ne 0 ]]; then SUDO=sudo; else SUDO=; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
