#!/bin/sh
# Screenshots of every dialog of the window, each with its title bar, under Xvfb and a window
# manager: Computation Setup, Set Image Path, About, Color Editor, Palette Color Editor, Animation
# Settings, a message box, the Open dialog and the help window.
# Usage: scripts/dialog-screenshots.sh [zelto executable] [output directory]
# (defaults: build/dev/app/zelto, dialog-screenshots/). Needs Xvfb, openbox, xdotool, xwininfo
# and ImageMagick's import (scripts/install-deps.sh installs them).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
zelto=${1:-$here/build/dev/app/zelto}
out=${2:-dialog-screenshots}
. "$here/scripts/x-session.sh"
x_session_require 1 Xvfb openbox xdotool xwininfo xprop import
[ -x "$zelto" ] || { echo "no program at $zelto: build it first" >&2; exit 1; }
mkdir -p "$out"
out=$(cd "$out" && pwd)

work=$(mktemp -d)
cleanup() {
    x_session_stop
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

x_session_start "$work" 1280x1024x24 wm >&2 || exit 1

# A fresh user: the first run puts MAIN into the image directory.
x_session_zelto "$work" "$zelto"
main=$(x_session_window MAIN)
sleep 1

key() { xdotool key --clearmodifiers "$@" 2>/dev/null; sleep 0.4; }
# The window with its frame, cut from the screen.
shot() {
    sleep 0.5
    set -- "$1" "$2" $(xwininfo -id "$1" -frame | awk '
        /Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
        /Width:/ {w = $2} /Height:/ {h = $2} END {print x, y, w, h}')
    # xwininfo -frame gives the client's corner and size; the frame lies around them.
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ' ')
    l=$(echo "$extents" | cut -d, -f1); r=$(echo "$extents" | cut -d, -f2)
    t=$(echo "$extents" | cut -d, -f3); b=$(echo "$extents" | cut -d, -f4)
    import -window root -crop "$(($5 + ${l:-0} + ${r:-0}))x$(($6 + ${t:-0} + ${b:-0}))+$(($3 - ${l:-0}))+$(($4 - ${t:-0}))" +repage "$out/$2.png"
    echo "$out/$2.png"
}
dialog() {  # name caption keys...
    name=$1 caption=$2
    shift 2
    xdotool windowfocus --sync "$main" 2>/dev/null || true
    for k in "$@"; do key "$k"; done
    w=$(x_session_window "$caption")
    [ -n "$w" ] || { echo "no window \"$caption\"" >&2; cat "$work/zelto.log" >&2; exit 1; }
    shot "$w" "$name"
    key Escape
}

shot "$main" main-window
dialog computation-setup "Computation Setup" alt+p r
dialog set-image-path "Set Image Path" alt+f p
dialog about "About Zelto" alt+h a
dialog animation-settings "Animation Settings" alt+c s

# The Color Editor, and from its first range's St button the Palette Color Editor.
xdotool windowfocus --sync "$main" 2>/dev/null || true
key F5
editor=$(x_session_window "Color Editor")
shot "$editor" color-editor
eval "$(xdotool getwindowgeometry --shell "$editor")"
# St of range 0 sits at 17,134 dialog units of the 358 x 239 dialog.
xdotool mousemove --window "$editor" $((17 * WIDTH / 358)) $((134 * HEIGHT / 239)) click 1 2>/dev/null
sleep 0.5
shot "$(x_session_window "Palette Color Editor")" palette-color-editor
key Escape
key Escape

# A message box whose caption is longer than its text: a damaged colour file, opened by name.
printf 'damaged' >"$XDG_DATA_HOME/zelto/c/ZELTO/HURT.CLR"
xdotool windowfocus --sync "$main" 2>/dev/null || true
key F3
open=$(x_session_window "Open")
shot "$open" open-dialog
xdotool type --delay 50 "HURT.CLR" 2>/dev/null
key Return
shot "$(x_session_window "Damaged Color File")" message-box
key Return

xdotool windowfocus --sync "$main" 2>/dev/null || true
key F1
shot "$(x_session_window "Zelto Help")" help
key Escape
