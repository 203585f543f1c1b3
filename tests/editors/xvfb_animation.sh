#!/bin/sh
# On a real X server: F9 turns the colours of MAIN without the program repainting (two screenshots
# differ), and F9 again brings back exactly the first screenshot.
# Usage: xvfb_animation.sh <zelto executable>. Exits 77 (skipped) without Xvfb, xdotool or import.
set -u
zelto=$1
for tool in Xvfb xdotool import cmp; do
    command -v "$tool" >/dev/null 2>&1 || { echo "no $tool: skipped"; exit 77; }
done

. "$(dirname "$0")/../../scripts/x-session.sh"
work=$(mktemp -d)
zelto_pid=
cleanup() {
    [ -n "$zelto_pid" ] && kill "$zelto_pid" 2>/dev/null
    x_session_stop
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

x_session_start "$work" 1024x768x24 || exit 1

# A fresh user: the first run puts the seed image MAIN into the image directory.
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset ZELTO_DISPLAY
QT_QPA_PLATFORM=xcb "$zelto" >"$work/zelto.log" 2>&1 &
zelto_pid=$!

win=$(xdotool search --sync --onlyvisible --name '^MAIN$' 2>/dev/null | head -n 1)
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
