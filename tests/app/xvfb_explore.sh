#!/bin/sh
# Under a real X server and window manager, as a user explores: a mouse drag over MAIN selects a
# region (Enter then opens Computation Setup, which it only does with a selection), Enter in the
# set-up computes the zoom, which the window shows when it is done, and Alt+Left returns to MAIN.
# Usage: xvfb_explore.sh <zelto executable> [directory for screenshots]. Exits 77 (skipped) where
# no X server, window manager or X tool is there to run it.
set -u
zelto=$1
shots=${2:-}
. "$(dirname "$0")/xvfb_session.sh"
shot() {
    [ -n "$shots" ] || return 0
    command -v import >/dev/null 2>&1 && import -window root "$shots/$1.png" 2>/dev/null
}

[ -z "$shots" ] || mkdir -p "$shots"

x_session_zelto "$work" "$zelto"

title() { xprop -id "$1" _NET_WM_NAME 2>/dev/null | sed -n 's/.* = "\(.*\)"$/\1/p'; }
# The visible window titled $1 within ten seconds, without blocking for ever as --sync does.
window_now() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }
find_window() {
    found= wanted=$1
    x_session_wait 'found=$(window_now "$wanted"); [ -n "$found" ]' || return 1
    echo "$found"
}

main=$(find_window MAIN)
[ -n "$main" ] || fail "no window titled MAIN"
x_session_wait 'same "$(active)" "$main"' || fail "the main window did not take the focus"
# Press, drag in steps as a hand does, release: over the image's upper left quarter. Selecting
# waits for the image's first paint, which a loaded machine may delay: the drag is tried again.
dialog=
for attempt in 1 2 3; do
    sleep 1
    shot 0-main
    xdotool mousemove --window "$main" 200 180 2>/dev/null
    xdotool mousedown 1 2>/dev/null
    for p in "215 190" "240 205" "270 225" "300 245"; do
        # shellcheck disable=SC2086
        xdotool mousemove --window "$main" $p 2>/dev/null
        sleep 0.1
    done
    shot 1-dragging
    xdotool mouseup 1 2>/dev/null
    sleep 0.5
    shot 2-selected
    xdotool key --window "$main" Return 2>/dev/null
    dialog=$(find_window "Computation Setup") && break
done
[ -n "$dialog" ] || fail "Enter after the drag did not open Computation Setup: nothing was selected"
x_session_wait 'same "$(active)" "$dialog"' || fail "the dialog did not take the focus"
shot 3-setup
# Its proposed name and sizes as they are: Enter confirms.
xdotool key --window "$dialog" Return 2>/dev/null
x_session_wait '! viewable "$dialog"' || fail "Enter did not confirm the set-up"

i=0
until [ "$(title "$main")" = MAIN1 ]; do
    i=$((i + 1)); [ $i -gt 600 ] && fail "the zoom MAIN1 was not shown (title: $(title "$main"))"
    sleep 0.1
done
sleep 0.5
shot 4-zoom

xdotool key --window "$main" alt+Left 2>/dev/null
x_session_wait '[ "$(title "$main")" = MAIN ]' || fail "Alt+Left did not return to MAIN"
sleep 0.3
shot 5-back

close_ends_program "$main"
echo "a drag selected, Enter opened the set-up, the zoom was shown, Alt+Left went back"
