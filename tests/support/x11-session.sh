# shellcheck shell=bash
# Sourced by the real-window tests: a private X server (Xvfb) with a window manager (openbox),
# so that windows get frames as on a desktop, and helpers that find mapped windows.
#
#   source x11-session.sh; start_x11_session SCRATCH_FOLDER
#
# Several of these tests run at once, so the server picks its own free display (-displayfd):
# it takes a display only when it can listen on it, where choosing a number from the lock files
# first (as xvfb-run -a does) races with the other tests. Clients get in with a cookie of this
# session only.

# Commands run in reverse order when the script ends, however it ends.
x11_exit_steps=()
on_exit() {
    x11_exit_steps+=("$1")
    trap run_exit_steps EXIT
}
run_exit_steps() {
    local i
    for ((i = ${#x11_exit_steps[@]} - 1; i >= 0; i--)); do
        eval "${x11_exit_steps[i]}" || true
    done
}

# Fails the test with a message and, when there is one, the log that explains it.
x11_fail() {
    echo "$(basename "$0"): $1" >&2
    [ -s "${2:-}" ] && sed 's/^/  /' "$2" >&2
    exit 1
}

# Starts Xvfb (1024 x 768) and openbox, with their logs and the cookie in SCRATCH_FOLDER, and
# exports DISPLAY and XAUTHORITY; both stop when the script ends.
start_x11_session() {
    local folder=$1 tool
    for tool in Xvfb xauth mcookie xwininfo xprop xdotool import openbox; do
        command -v "$tool" >/dev/null || x11_fail "$tool not found (scripts/install-deps installs it)"
    done
    # The server takes every cookie in its file, whatever display the entry names; clients look
    # for the entry of their display, which can be written only once the display is known.
    # Without -noreset the server resets whenever its last client leaves, and refuses whoever
    # connects meanwhile: openbox, when a poll below has just come and gone.
    local cookie
    cookie=$(mcookie)
    touch "$folder/server-auth" "$folder/auth"
    xauth -q -f "$folder/server-auth" add :0 . "$cookie"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset -auth "$folder/server-auth" \
        3>"$folder/display" >"$folder/xvfb.log" 2>&1 &
    local server=$!
    on_exit "kill $server 2>/dev/null; wait $server"
    for _ in $(seq 300); do
        [ -s "$folder/display" ] && break
        kill -0 "$server" 2>/dev/null || x11_fail "Xvfb did not start" "$folder/xvfb.log"
        sleep 0.1
    done
    [ -s "$folder/display" ] || x11_fail "Xvfb took no display in 30 s" "$folder/xvfb.log"
    DISPLAY=":$(head -n 1 "$folder/display")"
    export DISPLAY XAUTHORITY="$folder/auth"
    xauth -q add "$DISPLAY" . "$cookie"

    openbox --sm-disable >"$folder/openbox.log" 2>&1 &
    local manager=$!
    on_exit "kill $manager 2>/dev/null; wait $manager"
    # The window manager owns the screen once it has set its check window on the root.
    for _ in $(seq 300); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        kill -0 "$manager" 2>/dev/null || x11_fail "openbox did not start" "$folder/openbox.log"
        sleep 0.1
    done
    x11_fail "openbox did not take the screen in 30 s" "$folder/openbox.log"
}

# The id of the client window with exactly this title, once it is mapped. Waits up to 30 s: a
# sanitizer build on a busy machine starts slowly.
window_titled() {
    local title=$1 id
    for _ in $(seq 300); do
        id=$(xdotool search --onlyvisible --name "^$(printf '%s' "$title" | sed 's/[].[*^$\\]/\\&/g')\$" \
            2>/dev/null | head -n 1 || true)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    echo "no window titled \"$title\"" >&2
    return 1
}

# Waits up to 30 s for a window to be closed or hidden; fails when it stays.
wait_until_gone() {
    local id=$1
    for _ in $(seq 300); do
        xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' || return 0
        sleep 0.1
    done
    echo "window $id is still showing" >&2
    return 1
}

# Waits up to 5 s for the process to end; fails when it does not.
wait_for_end() {
    local pid=$1
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    return 1
}

# Starts the file drag source (tests/win32/drag-source.tcl) at screen point +700+500 with one
# label per argument (files joined by "|" drag together), its lines in SCRATCH_FOLDER/drags.txt;
# waits until it shows them all. It ends with the script.
#
#   start_drag_source SCRATCH_FOLDER ARGUMENT...
start_drag_source() {
    local folder=$1
    shift
    : >"$folder/drags.txt"
    wish "$(dirname "${BASH_SOURCE[0]}")/../win32/drag-source.tcl" +700+500 "$@" \
        >"$folder/drags.txt" 2>"$folder/drag-source.log" &
    on_exit "kill $! 2>/dev/null"
    x11_drags="$folder/drags.txt"
    for _ in $(seq 300); do
        [ "$(grep -c '^at ' "$x11_drags")" -ge $# ] && return 0
        sleep 0.1
    done
    x11_fail "the drag source did not show its files" "$folder/drag-source.log"
}

# Drags the drag source's label NAME onto the middle of window WINDOW_ID and drops it there,
# moving as a hand does, so that the window sees the drag enter before the drop. The drag is
# over once the drag source tells how it ended; on a busy machine the window may not have
# answered yet when the button is let go, and the drag ends without a drop, so it is made
# again, up to three times, until the window accepted it.
drag_onto() {
    local name=$1 window=$2 from_x from_y X Y WIDTH HEIGHT ended answer
    read -r from_x from_y < <(sed -n "s/^at $name //p" "$x11_drags")
    eval "$(xdotool getwindowgeometry --shell "$window" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
    local to_x=$((X + WIDTH / 2)) to_y=$((Y + HEIGHT / 2))
    for _ in 1 2 3; do
        ended=$(grep -c "^dropped $name " "$x11_drags" || true)
        xdotool mousemove "$from_x" "$from_y" mousedown 1
        xdotool mousemove $((from_x + 8)) $((from_y + 8)) sleep 0.3 mousemove "$to_x" "$to_y" \
            sleep 0.5 mousemove $((to_x + 2)) $((to_y + 2)) sleep 0.5 mouseup 1
        for _ in $(seq 100); do
            [ "$(grep -c "^dropped $name " "$x11_drags" || true)" -gt "$ended" ] && break
            sleep 0.1
        done
        answer=$(sed -n "s/^dropped $name //p" "$x11_drags" | sed -n "$((ended + 1))p")
        [ "$answer" = accepted ] && return 0
    done
    x11_fail "the window did not accept the drop of $name (the drag ended: ${answer:-never})"
}
