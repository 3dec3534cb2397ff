#!/usr/bin/env bash
# Does what a new user does: installs the packages, configures, runs the demo, installs the library into a folder of
# one's own and builds hosts against that copy; and checks what each step says when something is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "first run: $*" >&2 && exit 1; }

# No display, no loudspeaker and no log in the user's own folder.
unset DISPLAY
export XDG_STATE_HOME=$work ALSA_CONFIG_PATH=/dev/null

# On a bare machine the installer says what it installs and shows the package manager's output only if that fails.
mkdir "$work/bin"
printf '#!/bin/sh\necho not-installed\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
printf '#!/bin/sh\nseq 1700\n[ "$1" = update ] || [ -z "$APT_FAILS" ]\n' >"$work/bin/apt-get"
chmod +x "$work/bin"/*
PATH=$work/bin:$PATH scripts/install-packages >"$work/out" 2>&1 || fail "the installer failed: $(cat "$work/out")"
[[ $(wc -l <"$work/out") == 1 ]] && grep -q '^Installing .* ninja-build' "$work/out" ||
  fail "the installer said: $(head -3 "$work/out")"
! APT_FAILS=1 PATH=$work/bin:$PATH scripts/install-packages >/dev/null 2>"$work/err" || fail "a failure went unnoticed"
grep -qx 1700 "$work/err" || fail "the installer hid the output of a failure"

# Another user, on a machine without sudo, is told what to install and how.
mkdir "$work/no-sudo"
for tool in bash cat dirname grep mktemp rm; do ln -s "$(command -v "$tool")" "$work/no-sudo/"; done
ln -s "$work/bin"/{dpkg-query,apt-get} "$work/no-sudo/"
cp -r scripts "$work/no-sudo/scripts"
chmod -R a+rX "$work"
as_user=()
((EUID)) || as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
! "${as_user[@]}" env PATH="$work/no-sudo" "$work/no-sudo/scripts/install-packages" >"$work/out" 2>&1 ||
  fail "the installer passed without root and sudo"
grep -q '^These packages are missing, .*no sudo.*ninja-build' "$work/out" &&
  grep -q '^Install them as root: apt-get install .*ninja-build' "$work/out" && [[ $(wc -l <"$work/out") == 2 ]] ||
  fail "without root and sudo, the installer said: $(cat "$work/out")"

# A configure that lacks a package names it and the Debian package that holds it. Only tests need libavformat.
mkdir "$work/pc"
for folder in $(pkg-config --variable pc_path pkg-config | tr : ' '); do
  for module in "$folder"/*.pc; do [[ ! -e $module || -e $work/pc/${module##*/} ]] || ln -s "$module" "$work/pc/"; done
done
configure() {
  PKG_CONFIG_LIBDIR=$work/pc cmake -S . -B "$work/configured" -G Ninja "$@" 2>&1 | tr -s ' \n' ' ' >"$work/out"
  local status=${PIPESTATUS[0]}
  rm -rf "$work/configured"
  return "$status"
}
rm "$work/pc"/{spandsp,libavformat}.pc
! configure -DBUILD_TESTING=OFF || fail "a configure without spandsp passed"
grep -q 'Not found: spandsp\. On Debian, as root: apt-get install libspandsp-dev ' "$work/out" ||
  fail "a configure without spandsp said: $(cat "$work/out")"
ln -s "$(pkg-config --variable pcfiledir spandsp)/spandsp.pc" "$work/pc/"
configure -DBUILD_TESTING=OFF || fail "a configure without tests needed: $(cat "$work/out")"
! configure || fail "a configure with tests but without libavformat passed"
grep -q 'Not found: libavformat\. .* apt-get install libavformat-dev ' "$work/out" ||
  fail "a configure with tests and without libavformat said: $(cat "$work/out")"

rm -rf build/demo
scripts/demo >"$work/out"
grep -q '^Recording .* for 5 s' "$work/out" || fail "the demo didn't say that it records for 5 s"
grep -q 'no display; recording without a window' "$work/out" || fail "the live view didn't say there is no display"
grep -q 'demo.mp4 for other players' "$work/out" || fail "the demo didn't say where the MP4 is"
grep -q '5.0 s of 5.0 s' "$work/out" || fail "the demo didn't play to the end"
grep -q 'no display; playing without a window' "$work/out" || fail "the player didn't say that there is no display"
grep -q 'no sound device' "$work/out" || fail "the demo didn't say that there is no sound device"
grep -q 'snapshot.jpg' "$work/out" || fail "the demo didn't say where the snapshot is"
picture_hashes() { ffmpeg -v error -xerror -i "$1" -map v -f framemd5 - | awk '!/^#/ { print $NF }'; }
source_hashes=$(picture_hashes build/demo/camera.h264)
[[ -n $source_hashes && $(picture_hashes build/demo/demo.mp4) == "$source_hashes" ]] || fail "the MP4 has other pictures"
[[ $(ffprobe -v error -show_entries stream=width -of csv=p=0 build/demo/snapshot.jpg) == 1280 ]] || fail "no snapshot"

# A later run says nothing of packages or the build when nothing is to be done.
for bad in "$work/missing" README.md build/demo/demo.mp4; do
  ! scripts/demo "$bad" >"$work/out" 2>"$work/err" || fail "$bad was taken for a recording"
  grep -qF "$bad" "$work/err" || fail "no message about $bad"
  ! grep -Eq 'ninja|Building|Installing' "$work/out" "$work/err" || fail "a later run said: $(cat "$work/out")"
done
grep -q "MP4 file, which the library writes but doesn't play" "$work/err" || fail "no word that MP4 files don't play"

# An install into a folder of one's own, as the README says it, with the examples and the README's host built against
# it: the examples with CMake's own generator, which the installer must have brought.
install=$(sed -n '/^```sh$/,/^```$/{/^```/!p}' README.md | grep -A1 -e '--prefix' || true)
[[ -n $install ]] || fail "the README says nothing of an install into a folder of one's own"
HOME=$work eval "$install" >/dev/null
cmake -S examples -B "$work/examples" >"$work/out" 2>&1 && cmake --build "$work/examples" >>"$work/out" 2>&1 ||
  fail "the examples don't build against the installed copy: $(tail -5 "$work/out")"
"$work/examples/play_file" build/demo/demo.rec | grep -q '5.0 s of' || fail "the example built with CMake doesn't play"
make=$(sed -n 's/^CMAKE_MAKE_PROGRAM:[A-Z]*=//p' "$work/examples/CMakeCache.txt")
grep -qx "$(dpkg-query --search "$(readlink -f "$make")" | cut -d: -f1)" scripts/packages.txt ||
  fail "the installer doesn't bring $make, which builds the examples"

sed -n '/^```c$/,/^```$/{/^```/!p}' README.md >"$work/host.c"
cc -Wall -Werror "$work/host.c" -o "$work/host" $(pkg-config --cflags --libs davoravevor)
(cd "$work" && ./host "$OLDPWD/build/demo/demo.rec") || fail "the README's host fails"
[[ -s $work/frame.jpg ]] || fail "the README's host saved nothing"

# CI ends with a line that says which step failed.
mkdir "$work/ci"
cp -r .ci .clang-format scripts "$work/ci/"
printf 'int  main();\n' >"$work/ci/misformatted.c"
git -C "$work/ci" init -q && git -C "$work/ci" add .
! "$work/ci/.ci/run" >"$work/out" 2>&1 || fail "CI passed a misformatted file"
[[ $(tail -1 "$work/out") == "CI FAILED at 'scripts/format --check'"* ]] || fail "CI ended with: $(tail -1 "$work/out")"

echo "first run: passed"
