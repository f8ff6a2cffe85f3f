# Sourced by the real-window tests: runs the calling script inside a private Xvfb with a window
# manager (openbox), so that windows get frames as on a desktop, and finds mapped windows.
#
#   source x11-session.sh; in_x11_session "$0" "$@"

in_x11_session() {
    if [ -n "${VELLOQUIN_IN_XVFB:-}" ]; then
        openbox --sm-disable >/dev/null 2>&1 &
        # The window manager owns the screen once it has set its check window on the root.
        for _ in $(seq 100); do
            xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
            sleep 0.05
        done
        echo "$(basename "$1"): the window manager did not start" >&2
        exit 1
    fi
    for tool in xvfb-run xwininfo xprop xdotool import openbox; do
        command -v "$tool" >/dev/null || {
            echo "$(basename "$1"): $tool not found (scripts/install-deps installs it)" >&2
            exit 1
        }
    done
    export VELLOQUIN_IN_XVFB=1
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$@"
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
