# The start the window's tests under a real X server and window manager share; sourced, not run,
# by xvfb_*.sh beside it:
#
#   . "$(dirname "$0")/xvfb_session.sh"
#
# exits 77 (skipped) where Xvfb, openbox or an X tool is missing, or where the server or the
# window manager does not come up; otherwise the session runs on a 1280x1024 screen, the test's
# own folder is $work (the temporaries of the programs run here in it too), and session and folder
# go when the test exits. Gives:
#
#   fail MESSAGE...       says it, then the program's log, and exits 1
#   active                the window that has the focus
#   viewable ID           whether the window is mapped and visible
#   same ID ID            whether two window ids (hex or decimal) name one window
#   close_ends_program ID Alt+F4 to the window, as the window manager's close button sends it;
#                         fails unless the program ends within ten seconds
. "$(dirname "$0")/../../scripts/x-session.sh"
x_session_require 77 Xvfb openbox xdotool xprop xwininfo

work=$(mktemp -d)
mkdir "$work/tmp"
export TMPDIR=$work/tmp
cleanup() {
    x_session_stop
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "$*"; [ -f "$work/zelto.log" ] && cat "$work/zelto.log"; exit 1; }

x_session_start "$work" 1280x1024x24 wm || { echo "skipped"; exit 77; }

active() { xprop -root _NET_ACTIVE_WINDOW | sed 's/.*# //; s/,.*//'; }
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
same() { [ "$(printf '%d' "$1")" = "$(printf '%d' "$2")" ]; }

close_ends_program() {
    xdotool key --window "$1" alt+F4 2>/dev/null
    x_session_wait '! kill -0 "$x_session_zelto_pid" 2>/dev/null' ||
        fail "closing the main window did not end the program"
}
