#!/usr/bin/env bash
# The Windows target directory against links under Wine. Wine 8 cannot make
# a junction or a symbolic link, and its MoveFileExW on a link moves what the
# link points to; so this script makes the links with ln, below Wine, which
# lists a link to a folder as a directory with the reparse-point attribute,
# and swaps one folder and its link from a process of its own, atomically
# (renameat2 with RENAME_EXCHANGE), as another user on the machine would;
# Wine's sharing rules do not hold that process back. Nothing may land in
# outside/victim, and the swaps must have happened.
# Usage: target_links.sh PROGRAM WINE_RUN WINE_PREFIX [GTEST OPTIONS...]
set -uo pipefail
program=$1 wine_run=$2 prefix=$3

work=$(mktemp -d)
racer=
stop_racer() {
  if [[ -n $racer ]]; then
    kill "$racer" 2>/dev/null
    wait "$racer" 2>/dev/null
    racer=
  fi
}
cleanup() {
  stop_racer
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/target/d" "$work/target/d2" "$work/outside/victim"
ln -s "$work/outside/victim" "$work/target/l"
ln -s "$work/outside/victim" "$work/target/l2"

python3 - "$work/target/d2" "$work/target/l2" >"$work/swaps" <<'PY' &
import ctypes, os, signal, sys
libc = ctypes.CDLL(None, use_errno=True)
folder, link = (os.fsencode(path) for path in sys.argv[1:3])
AT_FDCWD, RENAME_EXCHANGE = -100, 2
swaps = 0
def stop(*_):
    print(swaps)
    sys.exit(0)
signal.signal(signal.SIGTERM, stop)
while True:
    if libc.renameat2(AT_FDCWD, folder, AT_FDCWD, link, RENAME_EXCHANGE) == 0:
        swaps += 1
    os.sched_yield()  # as fast as it can, without starving Wine's server
PY
racer=$!

SFX_LINK_FIXTURE="Z:${work//\//\\}" bash "$wine_run" "$prefix" "$program" --gtest_brief=1 "${@:4}"
status=$?
stop_racer
if [[ $(cat "$work/swaps") -eq 0 ]]; then
  echo "FAILED: the folder and the link were never swapped" >&2
  status=1
fi
if [[ -n $(ls -A "$work/outside/victim") ]]; then
  echo "FAILED: written outside the target: $(ls -A "$work/outside/victim")" >&2
  status=1
fi
exit $status
