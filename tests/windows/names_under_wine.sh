#!/usr/bin/env bash
# Names on the Windows stub, from the command line under Wine:
# - archives made past the packer: a harmless archive packed by the Linux
#   sfxpack for Windows, one name then rewritten in its ZIP headers (and the
#   payload's CRC-32 made to match) into a name that Windows cannot hold as
#   written, that climbs out, or that Windows takes for an earlier entry's. The stub
#   must refuse that entry with its reason, exit 4, and leave only what came
#   before it: nothing lost silently, nothing renamed, nothing outside;
# - the round trip: a folder that packs for Windows installs under Wine to
#   the same tree as its Linux archive on Linux, a path of more than 300
#   characters included.
# Usage: names_under_wine.sh SFXPACK WINDOWS_STUB WINE_RUN WINE_PREFIX
set -Eeuo pipefail
trap 'echo "names_under_wine.sh: line $LINENO failed: $BASH_COMMAND" >&2' ERR
sfxpack=$1 stub=$2 wine_run=$3 prefix=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
winpath() { local p=${1//\//\\}; echo "Z:$p"; }
fail() { echo "FAILED: $*" >&2; exit 1; }

# crafted PLACEHOLDER HOSTILE REASON [OPTIONS...]: "fine.txt" and an entry
# named PLACEHOLDER (bytes as long as HOSTILE's), packed, renamed, installed.
crafted() {
  local placeholder=$1 hostile=$2 reason=$3
  shift 3
  local case=$work/case
  rm -rf "$case"
  mkdir -p "$case/content/$(dirname "$placeholder")" "$case/target"
  printf 'fine\n' >"$case/content/fine.txt"
  printf 'hostile\n' >"$case/content/$placeholder"
  "$sfxpack" --windows --stub "$stub" --quiet -o "$case/packed.exe" "$case/content"
  python3 "$(dirname "$0")/rename_payload_entry.py" "$case/packed.exe" "$case/setup.exe" "$placeholder" "$hostile"
  local status=0
  "$wine_run" "$prefix" "$case/setup.exe" --unattended --target "$(winpath "$case/target")" "$@" \
    >"$case/out.txt" 2>"$case/err.txt" || status=$?
  local err
  err=$(tr -d '\r' <"$case/err.txt")
  ((status == 4)) || fail "'$hostile': exit $status, not 4: $err"
  [[ $err == *"Error occurred when extracting "* && $err == *"$reason"* ]] ||
    fail "'$hostile': the message does not say why ($reason): $err"
  [[ $err != *aborted* ]] || fail "'$hostile': nobody aborted: $err"
  [[ $(cat "$case/target/fine.txt") == fine ]] || fail "'$hostile': the entry before it is missing"
  local expected=fine.txt
  [[ $placeholder == */* ]] && expected+=" ${placeholder%%/*}"
  local found
  found=$(cd "$case/target" && find . -mindepth 1 -maxdepth 1 -printf '%f\n' | sort | tr '\n' ' ')
  [[ $found == "$(tr ' ' '\n' <<<"$expected" | sort | tr '\n' ' ')" ]] ||
    fail "'$hostile': the target holds '$found', not '$expected'"
  found=$(cd "$case" && ls -A | tr '\n' ' ')
  [[ $found == "content err.txt out.txt packed.exe setup.exe target " ]] ||
    fail "'$hostile': written beside the target: $found"
}

crafted '~Q~' 'CON' 'reads as a device'
crafted '~Q~' 'CON' 'reads as a device' --overwrite all
crafted 'sub/~Q~.txt' 'sub/aux.txt' 'reads as a device'
crafted '~QQQQ~' 'trail.' 'ends in a dot or a space'
crafted '~QQQQQQQ~' 'f.txt:ads' 'holds a ":"'
crafted '~QQQQQQQ~' 'what?.txt' 'holds one of < > " | ? *'
crafted '~QQQQQQ~' $'tab\there' 'holds a control character'
crafted '~QQQQQQQQ~' 'C:evil.txt' 'starts with a drive or a root'
crafted '~QQQQQQQQQ~' 'C:\evil.txt' 'starts with a drive or a root'
crafted '~Q/outside.txt' '../outside.txt' 'would climb out of the target folder'
# Names that Windows takes for one (after "fine.txt", which '~' sorts behind):
# what the run made is kept, whatever the overwrite choice.
crafted '~ine.txt' 'FINE.TXT' "'fine.txt' and 'FINE.TXT' are the same file on this target"
crafted '~ine.txt' 'FINE.TXT' "'fine.txt' and 'FINE.TXT' are the same file on this target" --overwrite all
echo "crafted archives: ok"

# The round trip, with a tree deeper than the classic 260 characters.
trip=$work/trip
mkdir -p "$trip/content/docs" "$trip/content/empty folder" "$trip/content/$(printf '\xc3\x9cn\xc3\xafc\xc3\xb6d\xc3\xa9')"
printf 'read me\n' >"$trip/content/Read Me.txt"
printf '<html>guide</html>\n' >"$trip/content/docs/guide.html"
printf 'dots\n' >"$trip/content/dots.in.name.tar.gz"
printf 'hidden\n' >"$trip/content/.hidden"
printf 'kana\n' >"$trip/content/$(printf '\xc3\x9cn\xc3\xafc\xc3\xb6d\xc3\xa9')/$(printf '\xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab').txt"
deep=deep
while ((${#trip} + ${#deep} < 320)); do deep+=/a-folder-name-of-thirty-chars; done
mkdir -p "$trip/content/$deep"
printf 'deep\n' >"$trip/content/$deep/file.txt"
linux_stub=$(dirname "$sfxpack")/sfxwizard
"$sfxpack" --quiet --stub "$linux_stub" -o "$trip/setup.run" "$trip/content"
"$sfxpack" --windows --quiet --stub "$stub" -o "$trip/setup.exe" "$trip/content"
"$trip/setup.run" --unattended --target "$trip/on-linux" || fail "round trip: the Linux install failed"
"$wine_run" "$prefix" "$trip/setup.exe" --unattended --target "$(winpath "$trip/on-windows")" \
  >"$trip/out.txt" 2>"$trip/err.txt" || fail "round trip: the Windows install failed: $(cat "$trip/err.txt")"
[[ -f $trip/on-windows/$deep/file.txt ]] || fail "round trip: the deep file is missing"
((${#trip} + ${#deep} > 300)) || fail "round trip: the deep path is not longer than 300 characters"
diff -r "$trip/on-linux" "$trip/on-windows" || fail "round trip: the trees differ"
echo "round trip: ok"
