#!/bin/sh
# Under a real X server and window manager with QT_SCALE_FACTOR=2: the first window, frame and
# title bar included, lies within the screen.
# Usage: xvfb_scale.sh <zelto executable>. Exits 77 (skipped) where no X server, window manager or
# X tool is there to run it.
set -u
zelto=$1
. "$(dirname "$0")/xvfb_session.sh"

QT_SCALE_FACTOR=2 x_session_zelto "$work" "$zelto"

main=
x_session_wait 'main=$(xdotool search --onlyvisible --name "^MAIN\$" 2>/dev/null | head -n 1); [ -n "$main" ]' ||
    fail "no window titled MAIN"
# The frame's extents come once the window manager has framed the window.
x_session_wait 'xprop -id "$main" _NET_FRAME_EXTENTS 2>/dev/null | grep -q "= "' ||
    fail "the window manager gave no frame extents"
sleep 0.5
geometry() { xwininfo -id "$main" | sed -n "s/^ *$1: *//p"; }
x=$(geometry "Absolute upper-left X") y=$(geometry "Absolute upper-left Y")
w=$(geometry Width) h=$(geometry Height)
set -- $(xprop -id "$main" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,/ /g')
left=$1 right=$2 top=$3 bottom=$4
[ $((x - left)) -ge 0 ] && [ $((y - top)) -ge 0 ] || fail "the frame starts off the screen at $x,$y"
[ $((x + w + right)) -le 1280 ] || fail "the frame is wider than the screen: $((w + left + right))"
[ $((y + h + bottom)) -le 1024 ] || fail "the frame is taller than the screen: $((h + top + bottom)) at $y"
echo "the first window at scale 2 is $((w + left + right)) x $((h + top + bottom)) at $((x - left)),$((y - top))"
