#!/bin/sh
# On a real X server: F9 turns the colours of MAIN without the program repainting (two screenshots
# differ), and F9 again brings back exactly the first screenshot.
# Usage: xvfb_animation.sh <zelto executable>. Exits 77 (skipped) without Xvfb, xdotool or import.
set -u
zelto=$1
. "$(dirname "$0")/../../scripts/x-session.sh"
x_session_require 77 Xvfb xdotool import cmp

work=$(mktemp -d)
# Temporaries of the programs run here stay in the test's own folder.
mkdir "$work/tmp"
export TMPDIR=$work/tmp
cleanup() {
    x_session_stop
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

x_session_start "$work" 1024x768x24 || exit 1

# A fresh user: the first run puts the seed image MAIN into the image directory.
x_session_zelto "$work" "$zelto"

win=$(x_session_window MAIN)
[ -n "$win" ] || { echo "no window titled MAIN"; cat "$work/zelto.log"; exit 1; }
xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
sleep 1

shot() { import -window "$win" "rgb:$work/$1.rgb"; }
shot before
xdotool key --window "$win" F9
sleep 1
shot turning
xdotool key --window "$win" F9
sleep 1
shot after

if cmp -s "$work/before.rgb" "$work/turning.rgb"; then
    echo "F9 did not turn the colours"; exit 1
fi
if ! cmp -s "$work/before.rgb" "$work/after.rgb"; then
    echo "F9 again did not bring back the first screenshot"; exit 1
fi
echo "the colours turned and came back"
