#!/usr/bin/env bash
# Runs a Windows program under Wine in the prefix given as the first
# argument, creating the prefix on first use:
#   wine-run.sh PREFIX PROGRAM.exe [ARGUMENTS...]
# The Windows build uses it as its test emulator. A crash ends the program
# with the exception's code instead of opening Wine's crash dialog, and the
# prefix is made once per build folder (creating one takes half a minute).
set -euo pipefail

prefix=$(realpath -m "$1")
shift
export WINEPREFIX=$prefix
export WINEARCH=win64
export WINEDEBUG=-all
# No Mono or Gecko installer prompt while the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="

if [[ ! -f $prefix/.sfx-ready ]]; then
  mkdir -p "$(dirname "$prefix")"
  exec 9>"$prefix.lock"
  flock 9
  if [[ ! -f $prefix/.sfx-ready ]]; then
    wineboot --init >/dev/null 2>&1 || true
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    wineserver --wait
    touch "$prefix/.sfx-ready"
  fi
  exec 9>&-
fi

exec wine "$@"
