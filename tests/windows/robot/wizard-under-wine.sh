#!/usr/bin/env bash
# The Windows wizard driven as a person would, under Wine on a virtual X
# server: archives packed on Linux with the real stub, run through the robot
# (wizard_robot.exe), the written tree checked from here. Pictures of every
# page land in BUILD/wizard-under-wine/pictures.
#   wizard-under-wine.sh BUILD-DIR LINUX-SFXPACK SOURCE-DIR
set -Eeuo pipefail
trap 'echo "wizard-under-wine.sh: line $LINENO failed: $BASH_COMMAND" >&2' ERR

build=$(realpath "$1")
sfxpack=$2
source=$(realpath "$3")
if [[ ! -x $sfxpack ]]; then
  echo "skipped: no Linux sfxpack at $sfxpack (build build/release first)"
  exit 77
fi
bin=$build/bin
work=$build/wizard-under-wine
prefix=$build/wine-gui-prefix
rm -rf "$work"
mkdir -p "$work/pictures"

# Wine sees the root of this machine as drive Z:.
winpath() { local p=${1//\//\\}; echo "Z:$p"; }
fail() { echo "FAILED: $*" >&2; exit 1; }

# A virtual screen of 24 bits for this test alone; Xvfb picks a free display
# and says which.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
cleanup() {
  WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 1 500); do
  [[ -s $work/display ]] && break
  kill -0 "$xvfb" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  sleep 0.02
done
[[ -s $work/display ]] || fail "Xvfb did not name its display"
export DISPLAY=:$(head -n1 "$work/display")

# A prefix of its own (the other Wine tests run beside this one). Wine
# draws the window frames itself, as there is no window manager.
wine_run() { "$source/scripts/wine-run.sh" "$prefix" "$@"; }
wine_run reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null 2>&1 || true

robot() { wine_run "$bin/wizard_robot.exe" "$1" "$(winpath "$2")" "$(winpath "$work/pictures")" "$(winpath "$3")" "${@:4}"; }

cases=${CASES:-native cli install overwrite cancel escape keyboard lowspace damaged}
has_case() { [[ " $cases " == *" $1 "* ]]; }

# --- native: the dialogs against our templates (places, kinds, both ways)
if has_case native; then
  wine_run "$bin/native_dialog_tests.exe" --gtest_brief=1 || fail "native: native_dialog_tests failed"
fi

# --- cli: the Quick start archive installed from the command line; the
# messages on standard error and the exit statuses as on Linux
if has_case cli; then
  echo "demo-2026" >"$work/cli-password.txt"
  echo "not the password" >"$work/cli-wrong.txt"
  "$sfxpack" --windows --stub "$bin/sfxwizard.exe" --title "Corvadex Demo Application" \
    --target-dir "./corvadex-demo" --licence "$source/examples/app/licence.txt" --deploy-licence LICENSE.txt \
    --password-file "$work/cli-password.txt" --autorun README.txt -o "$work/cli-setup.exe" \
    "$source/examples/app/files" >/dev/null 2>&1
  cli() { wine_run "$work/cli-setup.exe" "$@" >"$work/cli.out" 2>"$work/cli.err"; }
  status=0
  cli --unattended --accept-licence --password-file "$(winpath "$work/cli-wrong.txt")" \
    --target "$(winpath "$work/cli-refused")" || status=$?
  (( status == 3 )) || fail "cli: a wrong password ended with $status, not 3"
  grep -q "Wrong password." "$work/cli.err" || fail "cli: no \"Wrong password.\" on standard error"
  [[ ! -e $work/cli-refused ]] || fail "cli: a refused run wrote its target"
  status=0
  cli --unattended --password-file "$(winpath "$work/cli-password.txt")" --target "$(winpath "$work/cli-x")" ||
    status=$?
  (( status == 3 )) || fail "cli: a licence not accepted ended with $status, not 3"
  cli --unattended --accept-licence --password-file "$(winpath "$work/cli-password.txt")" \
    --target "$(winpath "$work/cli-target")" || fail "cli: the installation failed: $(cat "$work/cli.err")"
  diff -r "$source/examples/app/files" "$work/cli-target" -x LICENSE.txt || fail "cli: the tree differs"
  cmp -s <(tr -d '\r' <"$work/cli-target/LICENSE.txt") "$source/examples/app/licence.txt" ||
    fail "cli: the licence copy differs"
  cli --list --password-file "$(winpath "$work/cli-password.txt")" || fail "cli: --list failed"
  grep -q "docs/guide.html" "$work/cli.out" || fail "cli: --list does not name docs/guide.html"
fi

# --- install: wrong then right password, licence, a new folder, auto-run
if has_case install; then
  password=right-password-1
  payload=$work/install-payload
  cp -r "$source/examples/app/files" "$payload"
  cp "$bin/autorun_probe.exe" "$payload/"
  printf '%s\n' "$password" | "$sfxpack" --windows --stub "$bin/sfxwizard.exe" --title "Robot Install" \
    --licence "$source/examples/app/licence.txt" --password-file - --autorun autorun_probe.exe \
    -o "$work/install-setup.exe" "$payload" >/dev/null
  target=$work/install-target/new/deeper
  robot install "$work/install-setup.exe" "$target" "$password"
  diff -r "$payload" "$target" -x autorun-opened.txt || fail "install: the tree differs from the payload"
  for _ in $(seq 1 1500); do
    [[ -f $target/autorun-opened.txt ]] && break
    sleep 0.02
  done
  [[ -f $target/autorun-opened.txt ]] || fail "install: the auto-run program was not opened"
fi

# --- overwrite: older copies in the target; the first prompt moved and answered
# Yes, the second (opened where the first was left) Yes to All
if has_case overwrite; then
  payload=$work/overwrite-payload
  target=$work/overwrite-target
  mkdir -p "$payload/sub" "$target/sub"
  echo "new a" >"$payload/a.txt"; echo "new b" >"$payload/sub/b.txt"; echo "new c" >"$payload/sub/c.txt"
  echo "old a" >"$target/a.txt"; echo "old b" >"$target/sub/b.txt"; echo "old c" >"$target/sub/c.txt"
  "$sfxpack" --windows --stub "$bin/sfxwizard.exe" --title "Robot Overwrite" -o "$work/overwrite-setup.exe" \
    "$payload" >/dev/null
  robot overwrite "$work/overwrite-setup.exe" "$target"
  diff -r "$payload" "$target" || fail "overwrite: the older copies were not all replaced"
fi

# --- cancel: a long run stopped with Cancel
if has_case cancel; then
  payload=$work/cancel-payload
  target=$work/cancel-target
  mkdir -p "$payload" "$target"
  count=3000
  for i in $(seq 1 $count); do echo "file $i" >"$payload/file-$i.txt"; done
  "$sfxpack" --windows --stub "$bin/sfxwizard.exe" --title "Robot Cancel" -o "$work/cancel-setup.exe" \
    "$payload" >/dev/null
  robot cancel "$work/cancel-setup.exe" "$target"
  extracted=$(find "$target" -type f | wc -l)
  (( extracted < count )) || fail "cancel: all $count files were extracted despite Cancel"
fi

# --- escape: the Escape key on the target page ends the wizard as cancelled
if has_case escape; then
  mkdir -p "$work/escape-payload"
  echo "one" >"$work/escape-payload/one.txt"
  "$sfxpack" --windows --stub "$bin/sfxwizard.exe" --title "Robot Escape" -o "$work/escape-setup.exe" \
    "$work/escape-payload" >/dev/null
  robot escape "$work/escape-setup.exe" "$work/escape-target" || fail "escape: the robot failed"
  [[ ! -e $work/escape-target ]] || fail "escape: the cancelled wizard wrote its target"
fi

# --- lowspace: an archive that claims more space than any disk has; the
# question answered No, then Yes
if has_case lowspace; then
  mkdir -p "$work/lowspace-payload" "$work/lowspace-target"
  echo "one" >"$work/lowspace-payload/one.txt"
  "$sfxpack" --windows --stub "$bin/sfxwizard.exe" --title "Robot Low Space" --required-space 999999999999999999 \
    -o "$work/lowspace-setup.exe" "$work/lowspace-payload" >/dev/null
  robot lowspace "$work/lowspace-setup.exe" "$work/lowspace-target" || fail "lowspace: the robot failed"
  diff -r "$work/lowspace-payload" "$work/lowspace-target" || fail "lowspace: the tree differs from the payload"
fi

# --- keyboard: Tab and mnemonics on the target page, the folder chooser
# opened by its mnemonic and its folder taken with OK, then Escape
if has_case keyboard; then
  mkdir -p "$work/keyboard-payload" "$work/keyboard-target"
  echo "one" >"$work/keyboard-payload/one.txt"
  "$sfxpack" --windows --stub "$bin/sfxwizard.exe" --title "Robot Keyboard" -o "$work/keyboard-setup.exe" \
    "$work/keyboard-payload" >/dev/null
  robot keyboard "$work/keyboard-setup.exe" "$work/keyboard-target/new" || fail "keyboard: the robot failed"
  [[ -z $(ls -A "$work/keyboard-target") ]] || fail "keyboard: the cancelled wizard wrote into its target"
fi

# --- damaged: one byte of the payload flipped (in a plain archive in the
# middle, in a protected one the last byte): message 200 before any page,
# exit status 1, nothing written
if has_case damaged; then
  mkdir -p "$work/damaged-payload/docs"
  echo "one" >"$work/damaged-payload/one.txt"
  head -c 20000 /dev/urandom >"$work/damaged-payload/docs/noise.bin"
  echo "damaged-1" >"$work/damaged-password.txt"
  "$sfxpack" --windows --stub "$bin/sfxwizard.exe" --title "Robot Damaged" -o "$work/damaged-plain.exe" \
    "$work/damaged-payload" >/dev/null
  "$sfxpack" --windows --stub "$bin/sfxwizard.exe" --title "Robot Damaged" --password-file "$work/damaged-password.txt" \
    -o "$work/damaged-protected.exe" "$work/damaged-payload" >/dev/null
  python3 "$source/tests/windows/flip_payload_byte.py" "$work/damaged-plain.exe" 0.5
  python3 "$source/tests/windows/flip_payload_byte.py" "$work/damaged-protected.exe" 1
  for archive in damaged-plain damaged-protected; do
    robot damaged "$work/$archive.exe" "$work/$archive-target" || fail "damaged: the robot failed on $archive"
    [[ ! -e $work/$archive-target ]] || fail "damaged: $archive wrote its target"
  done
fi

# --- the pictures of every page and question
pictures=()
has_case install && pictures+=(1-password 2-wrong-password 3-licence 4-target 5-create-question 6-finish)
has_case overwrite && pictures+=(7-overwrite)
has_case cancel && pictures+=(8-aborted 9-run-stopped)
has_case keyboard && pictures+=(10-folder-chooser)
has_case lowspace && pictures+=(11-low-space)
has_case damaged && pictures+=(12-damaged)
for picture in "${pictures[@]}"; do
  [[ -s $work/pictures/$picture.png ]] || fail "no picture $picture.png"
done
echo "wizard under Wine: $cases passed; pictures in $work/pictures"
