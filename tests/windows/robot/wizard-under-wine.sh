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
wine_run reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 || true

# The archives start in the work folder, which their default target (.\)
# names.
robot() {
  (cd "$work" && wine_run "$bin/wizard_robot.exe" "$1" "$(winpath "$2")" "$(winpath "$work/pictures")" \
    "$(winpath "$3")" "${@:4}")
}
# The screen's resolution that Wine gives the programs started after it.
set_dpi() { wine_run reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1; }
set_dpi 96

cases=${CASES:-native cli install pages pages-144 cancel escape lowspace damaged progress}
has_case() { [[ " $cases " == *" $1 "* ]]; }

# A password of twenty characters with hyphens and letters beyond ASCII,
# typed by the robot key by key.
password_file=$work/password.txt
printf '%s\n' 'Grüße-Ærø-Čapek-2026' >"$password_file"
[[ $(head -n1 "$password_file" | tr -d '\n' | wc -m) == 20 ]] || fail "the test password is not 20 characters"

# --- native: the dialogs against our templates (places, kinds, both ways)
if has_case native; then
  for dpi in 96 144; do
    set_dpi $dpi
    wine_run "$bin/native_dialog_tests.exe" --gtest_brief=1 || fail "native: native_dialog_tests failed at $dpi DPI"
  done
  set_dpi 96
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
  # A password file that is not there: the system's words for it, after
  # the program's name and the file's.
  status=0
  cli --unattended --accept-licence --password-file "$(winpath "$work/cli-missing.txt")" \
    --target "$(winpath "$work/cli-refused")" || status=$?
  (( status == 3 )) || fail "cli: a missing password file ended with $status, not 3"
  grep -qF "cli-setup.exe: cannot read the password: $(winpath "$work/cli-missing.txt"): " "$work/cli.err" ||
    fail "cli: the missing password file is not named: $(cat "$work/cli.err")"
  ! grep -qE "error [0-9]|: *$" "$work/cli.err" || fail "cli: a number instead of the system's text: $(cat "$work/cli.err")"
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
  # Windows has no wizard on the console: --help does not offer it, and
  # --console is refused with the program's name in front.
  cli --help || fail "cli: --help failed"
  grep -q -- "--target DIR" "$work/cli.out" || fail "cli: --help lists no options"
  ! grep -qE -- "--console|else on the terminal|existing files: ask" "$work/cli.out" ||
    fail "cli: --help offers what Windows does not have: $(cat "$work/cli.out")"
  status=0
  cli --console || status=$?
  (( status == 3 )) || fail "cli: --console ended with $status, not 3"
  grep -q "^cli-setup.exe: --console: " "$work/cli.err" || fail "cli: the --console refusal: $(cat "$work/cli.err")"
fi

# --- install: the password typed (a wrong one, then the right one), the
# licence by keyboard, a new folder typed at the end of the one shown, the
# auto-run
if has_case install; then
  payload=$work/install-payload
  cp -r "$source/examples/app/files" "$payload"
  cp "$bin/autorun_probe.exe" "$payload/"
  "$sfxpack" --windows --stub "$bin/sfxwizard.exe" --title "Robot Install" \
    --licence "$source/examples/app/licence.txt" --password-file "$password_file" --autorun autorun_probe.exe \
    -o "$work/install-setup.exe" "$payload" >/dev/null
  target=$work/install-target/new/deeper
  robot install "$work/install-setup.exe" "$target" "$(winpath "$password_file")" ||
    fail "install: the robot failed"
  diff -r "$payload" "$target" -x autorun-opened.txt || fail "install: the tree differs from the payload"
  for _ in $(seq 1 1500); do
    [[ -f $target/autorun-opened.txt ]] && break
    sleep 0.02
  done
  [[ -f $target/autorun-opened.txt ]] || fail "install: the auto-run program was not opened"
fi

# --- pages: every page and the overwrite prompt, with older copies in the
# target: the folder chooser, the prompt's keys, the stopped run and
# Restart; then the same pages at 144 DPI
pages_case() {
  local name=$1 target=$work/$1-target payload=$work/pages-payload
  if [[ ! -d $payload ]]; then
    mkdir -p "$payload/sub"
    echo "new a" >"$payload/a.txt"; echo "new b" >"$payload/sub/b.txt"; echo "new c" >"$payload/sub/c.txt"
    "$sfxpack" --windows --stub "$bin/sfxwizard.exe" --title "Robot Pages" --password-file "$password_file" \
      --licence "$source/examples/app/licence.txt" -o "$work/pages-setup.exe" "$payload" >/dev/null
  fi
  mkdir -p "$target/sub"
  echo "old a" >"$target/a.txt"; echo "old b" >"$target/sub/b.txt"; echo "old c" >"$target/sub/c.txt"
  robot "$name" "$work/pages-setup.exe" "$target" "$(winpath "$password_file")" || fail "$name: the robot failed"
  diff -r "$payload" "$target" || fail "$name: the older copies were not all replaced"
}
if has_case pages; then
  pages_case pages
fi
if has_case pages-144; then
  set_dpi 144
  pages_case pages-144
  set_dpi 96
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
  robot cancel "$work/cancel-setup.exe" "$target" || fail "cancel: the robot failed"
  extracted=$(find "$target" -type f | wc -l)
  (( extracted < count )) || fail "cancel: all $count files were extracted despite Cancel"
fi

# --- escape: the Escape key on the password, licence and target pages
# ends the wizard as cancelled
if has_case escape; then
  mkdir -p "$work/escape-payload"
  echo "one" >"$work/escape-payload/one.txt"
  "$sfxpack" --windows --stub "$bin/sfxwizard.exe" --title "Robot Escape" --password-file "$password_file" \
    --licence "$source/examples/app/licence.txt" --target-dir "$(winpath "$work/escape-target")" \
    -o "$work/escape-setup.exe" "$work/escape-payload" >/dev/null
  robot escape "$work/escape-setup.exe" "$work/escape-target" "$(winpath "$password_file")" ||
    fail "escape: the robot failed"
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

# --- progress: a protected payload of 24 MiB in 384 files; the run page
# watched on the screen from the answer that starts the run
if has_case progress; then
  payload=$work/progress-payload
  mkdir -p "$payload"
  head -c $((384 * 65536)) /dev/urandom | split -b 65536 -a 3 - "$payload/part-"
  "$sfxpack" --windows --stub "$bin/sfxwizard.exe" --title "Robot Progress" --password-file "$password_file" \
    -o "$work/progress-setup.exe" "$payload" >/dev/null
  target=$work/progress-target/new
  robot progress "$work/progress-setup.exe" "$target" "$(winpath "$password_file")" \
    "$(winpath "$work/progress-report.txt")" || fail "progress: the robot failed"
  sed 's/^/progress: /' "$work/progress-report.txt"
  diff -r "$payload" "$target" || fail "progress: the tree differs from the payload"
fi

# --- the pictures of every page and question
pictures=()
has_case install && pictures+=(1-password 2-wrong-password 3-licence 3-licence-accepted 4-target 5-create-question 6-finish)
has_case pages && pictures+=(7-overwrite 8-aborted 9-run-stopped 10-folder-chooser)
has_case pages-144 && pictures+=(1-password-144 3-licence-144 4-target-144 7-overwrite-144 8-aborted-144 9-run-stopped-144 6-finish-144)
has_case cancel && pictures+=(9-run-stopped)
has_case lowspace && pictures+=(11-low-space)
has_case damaged && pictures+=(12-damaged)
has_case progress && pictures+=(13-run-first-status 14-run-progress)
for picture in "${pictures[@]}"; do
  [[ -s $work/pictures/$picture.png ]] || fail "no picture $picture.png"
done
echo "wizard under Wine: $cases passed; pictures in $work/pictures"
