#!/usr/bin/env bash
# Does what a new user does: runs the demo, installs the library and builds hosts against the installed copy.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "first run: $*" >&2 && exit 1; }

# No display, no loudspeaker and no log in the user's own folder.
unset DISPLAY
export XDG_STATE_HOME=$work ALSA_CONFIG_PATH=/dev/null

rm -rf build/demo
scripts/demo >"$work/out"
grep -q '5.0 s of 5.0 s' "$work/out" || fail "the demo didn't play to the end"
grep -q 'no display' "$work/out" || fail "the demo didn't say that there is no display"
grep -q 'no sound device' "$work/out" || fail "the demo didn't say that there is no sound device"
picture_hashes() { ffmpeg -v error -xerror -i "$1" -map v -f framemd5 - | awk '!/^#/ { print $NF }'; }
source_hashes=$(picture_hashes build/demo/camera.h264)
[[ -n $source_hashes && $(picture_hashes build/demo/demo.mp4) == "$source_hashes" ]] || fail "the MP4 has other pictures"
[[ $(ffprobe -v error -show_entries stream=width -of csv=p=0 build/demo/snapshot.jpg) == 1280 ]] || fail "no snapshot"

for bad in "$work/missing" README.md; do
  ! scripts/demo "$bad" >/dev/null 2>"$work/err" || fail "$bad was taken for a recording"
  grep -qF "$bad" "$work/err" || fail "no message about $bad"
done

cmake --install build/release --prefix "$work/usr" >/dev/null
cmake -S examples -B "$work/examples" -G Ninja -DCMAKE_PREFIX_PATH="$work/usr" >/dev/null
cmake --build "$work/examples" >/dev/null
"$work/examples/play_file" build/demo/demo.rec | grep -q '5.0 s of' || fail "the example built with CMake doesn't play"

# The host that the README shows, through pkg-config.
sed -n '/^```c$/,/^```$/{/^```/!p}' README.md >"$work/host.c"
export PKG_CONFIG_PATH=$(dirname "$(find "$work/usr" -name davoravevor.pc)")
cc -Wall -Werror "$work/host.c" -o "$work/host" $(pkg-config --cflags --libs davoravevor)
(cd "$work" && LD_LIBRARY_PATH=$PKG_CONFIG_PATH/.. ./host "$OLDPWD/build/demo/demo.rec") || fail "the README's host fails"
[[ -s $work/frame.jpg ]] || fail "the README's host saved nothing"

echo "first run: passed"
