#!/usr/bin/env bash
# The programs as a user gets them: `cmake --install` into a scratch prefix,
# and the Debian package that CPack makes, installed with dpkg into a root of
# its own. From each, the manual pages must pass `man --warnings` and name
# every option of their program's --help, every program must say the
# project's version, and the installed sfxpack, given no --stub, must pack
# the bundled example application with the installed stub into an archive
# that installs it. Where the build folder has the Windows stub, the same
# sfxpack must find it for --windows.
#
# Usage: installed_programs_test.sh <build folder> <expected version>
set -euo pipefail

build=$(cd "$1" && pwd)
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

with_windows=0
[[ -f $build/bin/sfxwizard.exe ]] && with_windows=1

# Checks one installation whose programs are in $1/bin, the stubs in
# $1/libexec/sfxpack, the manual pages in $1/share/man/man1 and the examples
# in $1/share/doc/sfxwizard-suite/examples.
check_installation() {
  local prefix=$1 label=$2
  local bin=$prefix/bin stubs=$prefix/libexec/sfxpack man=$prefix/share/man/man1
  local examples=$prefix/share/doc/sfxwizard-suite/examples
  echo "== $label: $prefix"
  for f in "$bin/sfxpack" "$bin/flashimg" "$stubs/sfxwizard" "$man/sfxpack.1" "$man/flashimg.1" \
           "$man/sfxwizard.1" "$prefix/share/doc/sfxwizard-suite/README.md" \
           "$prefix/share/doc/sfxwizard-suite/docs/sfxpack.md" "$examples/app/licence.txt"; do
    [[ -e $f ]] || fail "$label: $f is not installed"
  done
  local program page warnings rendered option
  for program in sfxpack flashimg sfxwizard; do
    page=$man/$program.1
    [[ -f $page ]] || continue
    warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null) || fail "$label: man cannot render $page"
    [[ -z $warnings ]] || fail "$label: man --warnings on $program.1: $warnings"
    rendered=$(MANWIDTH=80 man -E UTF-8 -l "$page" 2>/dev/null | col -b)
    local binary=$bin/$program
    [[ $program == sfxwizard ]] && binary=$stubs/sfxwizard
    # Every option the help names, the manual page names too.
    for option in $("$binary" --help | grep -oE -- '(^|[ ,(])--?[a-z][a-z0-9-]*' | grep -oE -- '--?[a-z][a-z0-9-]*' | sort -u); do
      grep -qF -- "$option" <<<"$rendered" || fail "$label: $program.1 does not name $option"
    done
    [[ $rendered == *"$program $version"* ]] || fail "$label: $program.1 does not say version $version"
  done

  local said
  for said in "$("$bin/sfxpack" --version)" "$("$bin/flashimg" --version)" "$("$stubs/sfxwizard" --version)"; do
    [[ $said == *" $version"* || $said == *" $version)"* ]] || fail "$label: a program says '$said', not version $version"
  done

  # Pack the example from the installation, with its stub, and install it.
  local out=$work/$label
  mkdir -p "$out"
  printf 'install-test-2026\n' >"$out/pw"
  if ! "$bin/sfxpack" --quiet --title "Install Test" --target-dir ./app --licence "$examples/app/licence.txt" \
         --password-file "$out/pw" -o "$out/setup" "$examples/app/files"; then
    fail "$label: the installed sfxpack did not pack the example"
    return
  fi
  if ! env -u DISPLAY -u WAYLAND_DISPLAY "$out/setup" --unattended --accept-licence --password-file "$out/pw" \
         --target "$out/target" </dev/null >"$out/log" 2>&1; then
    fail "$label: the packed archive did not install: $(cat "$out/log")"
  elif ! diff -r "$examples/app/files" "$out/target" >/dev/null; then
    fail "$label: the installed files differ from the example: $(diff -r "$examples/app/files" "$out/target" | head -5)"
  fi

  if ((with_windows)); then
    [[ -f $stubs/sfxwizard.exe ]] || fail "$label: the Windows stub is not installed"
    # Without --stub and with the installed stub named: the same archive.
    if "$bin/sfxpack" --quiet --windows --title "Install Test" -o "$out/setup.exe" "$examples/app/files" &&
       "$bin/sfxpack" --quiet --windows --stub "$stubs/sfxwizard.exe" --title "Install Test" \
         -o "$out/named-setup.exe" "$examples/app/files"; then
      cmp -s "$out/setup.exe" "$out/named-setup.exe" ||
        fail "$label: sfxpack --windows took another stub than the installed one"
    else
      fail "$label: the installed sfxpack did not find its Windows stub"
    fi
  fi
}

# 1. cmake --install into a scratch prefix.
cmake --install "$build" --prefix "$work/prefix" >/dev/null
check_installation "$work/prefix" cmake-install

# 2. The Debian package, installed by dpkg into a root of its own: an empty
# dpkg database, so the package's dependencies cannot be there.
cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack did not make the package"; exit 1; }
deb=$(find "$work/package" -maxdepth 1 -name 'sfxwizard-suite_*.deb')
[[ -n $deb ]] || { fail "no package in $work/package"; exit 1; }
depends=$(dpkg-deb --field "$deb" Depends)
for library in libc6 libssl3; do
  [[ $depends == *"$library"* ]] || fail "the package does not depend on $library: $depends"
done
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg --root="$root" --force-not-root --force-depends --force-script-chrootless --log=/dev/null \
     -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i did not install the package"; }
dpkg --root="$root" -s sfxwizard-suite 2>/dev/null | grep -q '^Status: install ok installed' ||
  fail "dpkg does not list the package as installed"
check_installation "$root/usr" debian-package

if ((failures)); then
  echo "$failures failures" >&2
  exit 1
fi
echo "installation and package checked (Windows stub: $([[ $with_windows == 1 ]] && echo yes || echo no))"
