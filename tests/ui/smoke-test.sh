#!/usr/bin/env bash
# Starts the built program in a real X server (Xvfb) with Qt's xcb platform, waits for its main
# window and saves screenshots: the window as it starts, the window after Match > Load of the
# example match beside the program (typed into the real open dialog), and the about box (Alt+A).
# Then Exit (Alt+E, with the about box still open) must end the program at once with status 0.
#
#   smoke-test.sh PROGRAM SCREENSHOT_FOLDER
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 PROGRAM SCREENSHOT_FOLDER" >&2
    exit 2
fi
if [ -z "${SMOKE_TEST_IN_XVFB:-}" ]; then
    for tool in xvfb-run xwininfo xdotool import; do
        command -v "$tool" >/dev/null || {
            echo "smoke-test: $tool not found (scripts/install-deps installs it)" >&2
            exit 1
        }
    done
    export SMOKE_TEST_IN_XVFB=1
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

program=$1
folder=$2
mkdir -p "$folder"

# The id of the top-level window with exactly this title, once it is mapped. Waits up to 30 s:
# a sanitizer build on a busy machine starts slowly.
window_titled() {
    local title=$1
    for _ in $(seq 300); do
        id=$(xwininfo -root -tree | grep -F " \"$title\": (" | awk '{ print $1; exit }')
        if [ -n "$id" ] && xwininfo -id "$id" | grep -q 'Map State: IsViewable'; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    echo "smoke-test: no window titled \"$title\"" >&2
    return 1
}

QT_QPA_PLATFORM=xcb "$program" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

main=$(window_titled "Velloquin by Haldrune")
sleep 0.5  # let the first paint finish
import -window "$main" "$folder/main-window.png"

xdotool windowfocus --sync "$main"
xdotool key alt+m l
dialog=$(window_titled "Open")
xdotool windowfocus --sync "$dialog"
xdotool type --delay 20 sample.pkm
xdotool key Return
sleep 0.5
import -window "$main" "$folder/main-window-loaded.png"

xdotool windowfocus --sync "$main"
xdotool key alt+a
about=$(window_titled "About...")
sleep 0.5
import -window "$about" "$folder/about-box.png"

xdotool windowfocus --sync "$main"
xdotool key alt+e
for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    echo "smoke-test: Exit did not end the program" >&2
    exit 1
fi
trap - EXIT
wait "$pid"
echo "smoke-test: screenshots in $folder"
