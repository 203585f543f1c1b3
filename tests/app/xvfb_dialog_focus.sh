#!/bin/sh
# Under a real X server and window manager: the main window maps and takes the focus; Computation
# Setup (Compute > Redo) maps above it, takes the focus and names it as its owner; Esc closes the
# dialog and gives the focus back; the window manager's close ends the program.
# Usage: xvfb_dialog_focus.sh <zelto executable>. Exits 77 (skipped) where no X server, window
# manager or X tool is there to run it.
set -u
zelto=$1
. "$(dirname "$0")/xvfb_session.sh"

x_session_zelto "$work" "$zelto"

main=$(x_session_window MAIN)
[ -n "$main" ] || fail "no window titled MAIN"
viewable "$main" || fail "the main window is not mapped"
x_session_wait 'same "$(active)" "$main"' || fail "the main window did not take the focus"

# Compute > Redo, by the menu's mnemonics as a user types them.
xdotool key --window "$main" alt+p 2>/dev/null
sleep 0.3
xdotool key r 2>/dev/null
dialog=$(x_session_window "Computation Setup")
[ -n "$dialog" ] || fail "Computation Setup did not open"
viewable "$dialog" || fail "the dialog is not mapped"
x_session_wait 'same "$(active)" "$dialog"' || fail "the dialog did not take the focus"
owner=$(xprop -id "$dialog" WM_TRANSIENT_FOR | sed -n 's/.*window id # //p')
[ -n "$owner" ] && same "$owner" "$main" || fail "the dialog is not owned by the main window"
viewable "$main" || fail "the main window went away under its dialog"

xdotool key --window "$dialog" Escape 2>/dev/null
x_session_wait '! viewable "$dialog"' || fail "Esc did not close the dialog"
x_session_wait 'same "$(active)" "$main"' || fail "the main window did not get the focus back"

close_ends_program "$main"
echo "the main window and its dialog mapped, took the focus and closed"
