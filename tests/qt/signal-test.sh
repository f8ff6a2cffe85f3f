#!/usr/bin/env bash
# A termination signal in the middle of a save must not cut the save short. Starts the built
# program in a real X server with a preloaded library that makes the save's fsync take two
# seconds, loads the example match, saves tactic 2 through the real save dialog and sends the
# signal while the save waits in fsync. The program must finish the save, then end with status
# 0, leaving the complete tactic file (compared with pkm2tac's) and nothing else.
#
#   signal-test.sh PROGRAM PKM2TAC SLOW_FSYNC_LIBRARY SIGNAL
set -euo pipefail

if [ $# -ne 4 ]; then
    echo "usage: $0 PROGRAM PKM2TAC SLOW_FSYNC_LIBRARY SIGNAL" >&2
    exit 2
fi
source "$(dirname "$0")/../support/x11-session.sh"

program=$1
pkm2tac=$2
library=$3
signal=$4
work=$(mktemp -d)
on_exit "rm -rf '$work'"
mkdir "$work/out" "$work/expected"
start_x11_session "$work"
"$pkm2tac" -q -t 2 -o "$work/expected/Attack" "$(dirname "$program")/sample.pkm"

# A sanitizer runtime wants to come first among the preloaded libraries; here it need not. The
# loader splits LD_PRELOAD at spaces too, so the library is named by its file name and found
# through LD_LIBRARY_PATH, which a space in the build folder's path does not split.
ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0" \
    VELLOQUIN_SLOW_FSYNC_MARKER="$work/marker" QT_QPA_PLATFORM=xcb \
    LD_LIBRARY_PATH="$(dirname "$library")${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
    LD_PRELOAD="$(basename "$library")" "$program" &
pid=$!
on_exit "kill $pid 2>/dev/null"

main=$(window_titled "Velloquin by Haldrune")
xdotool windowactivate --sync "$main"
xdotool key alt+m l
dialog=$(window_titled "Open")
xdotool windowactivate --sync "$dialog"
xdotool type --delay 20 sample.pkm
xdotool key Return
# Clicks reach the main window only once the modal dialog is gone; the scan then runs before
# the window takes the click.
wait_until_gone "$dialog"

# save2 sits at 152, 16 in the second group (0, 48), below the menu bar: the client area is
# 97 pixels high, whatever the menu bar takes above it.
height=$(xwininfo -id "$main" | awk '/Height:/ { print $NF }')
xdotool mousemove --window "$main" $((152 + 28)) $((height - 97 + 48 + 16 + 12)) click 1
dialog=$(window_titled "Save As")
xdotool windowactivate --sync "$dialog"
xdotool type --delay 20 "$work/out/Attack"
xdotool key Return

for _ in $(seq 300); do
    [ -e "$work/marker" ] && break
    sleep 0.1
done
[ -e "$work/marker" ] || { echo "signal-test: the save did not start" >&2; exit 1; }
kill -s "$signal" "$pid"

wait_for_end "$pid" || { echo "signal-test: SIG$signal did not end the program" >&2; exit 1; }
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || { echo "signal-test: the program ended with status $status" >&2; exit 1; }
cmp "$work/expected/Attack.tac" "$work/out/Attack.tac"
left=$(ls -A "$work/out")
[ "$left" = Attack.tac ] || { echo "signal-test: the folder holds: $left" >&2; exit 1; }
echo "signal-test: SIG$signal waited for the save, which is complete"
