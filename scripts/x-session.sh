# A private X session for the real-display tests and the dialog screenshots; sourced, not run.
#
#   x_session_start WORK SCREEN [wm]
#
# starts Xvfb with a SCREEN (e.g. 1280x1024x24) on a display number it picks itself, so that
# sessions running side by side never take the same one, and exports DISPLAY; with "wm" it also
# starts openbox and waits until it manages the screen. Logs go to WORK/xvfb.log and WORK/wm.log.
# Sets x_session_pids (to kill at the end). Returns 1, with the reason on stdout, where the
# server or the window manager does not come up within ten seconds.
#
#   x_session_require CODE TOOL...   exits with CODE (77: skipped) where a tool is missing
#   x_session_zelto WORK ZELTO       starts the program under xcb as a fresh user would
#   x_session_window NAME            waits for the visible window titled NAME and gives its id

x_session_pids=

# Waits up to ten seconds for a condition (a shell command).
x_session_wait() {
    x_i=0
    until eval "$1"; do
        x_i=$((x_i + 1))
        [ "$x_i" -gt 100 ] && return 1
        sleep 0.1
    done
}

x_session_start() {
    Xvfb -displayfd 3 -screen 0 "$2" -nolisten tcp 3>"$1/display" >"$1/xvfb.log" 2>&1 &
    x_session_pids="$!"
    x_session_wait "[ -s '$1/display' ]" || { echo "Xvfb did not start"; cat "$1/xvfb.log"; return 1; }
    DISPLAY=":$(cat "$1/display")"
    export DISPLAY
    x_session_wait "xdotool getdisplaygeometry >/dev/null 2>&1" ||
        { echo "Xvfb did not answer"; cat "$1/xvfb.log"; return 1; }
    [ "${3:-}" = wm ] || return 0
    openbox >"$1/wm.log" 2>&1 &
    x_session_pids="$! $x_session_pids"
    # The window manager has taken over once it names itself on the root window.
    x_session_wait "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'" ||
        { echo "openbox did not start"; cat "$1/wm.log"; return 1; }
}

# Ends the session's server and window manager.
x_session_stop() {
    for x_p in $x_session_pids; do kill "$x_p" 2>/dev/null; done
    x_session_pids=
}

x_session_require() {
    x_code=$1
    shift
    for x_tool in "$@"; do
        command -v "$x_tool" >/dev/null 2>&1 ||
            { echo "no $x_tool (scripts/install-deps.sh installs it)" >&2; exit "$x_code"; }
    done
}

# A fresh user's directories below WORK, so that the first run puts the seed image MAIN into the
# image directory; the program's output goes to WORK/zelto.log, its pid to x_session_zelto_pid
# and to the front of x_session_pids (it is ended before the server).
x_session_zelto() {
    export XDG_DATA_HOME="$1/data" XDG_CONFIG_HOME="$1/config" XDG_STATE_HOME="$1/state" \
        XDG_RUNTIME_DIR="$1/run"
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
    unset ZELTO_DISPLAY
    QT_QPA_PLATFORM=xcb "$2" >"$1/zelto.log" 2>&1 &
    x_session_zelto_pid=$!
    x_session_pids="$x_session_zelto_pid $x_session_pids"
}

x_session_window() {
    xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1
}
