#!/usr/bin/env bash
# How long the Qt window's event loop, and so its painting, is ever held up while it collects
# a big collection: MATCHES matches in season folders into a folder of TACTICS tactic files,
# dropped onto the real window under Xvfb as a player drops them. Prints the longest and the
# median answer to the window manager's ping during the collection, and its time.
#
#   bench/window-pause.sh PROGRAM [MATCHES] [TACTICS]
set -euo pipefail
program=$1
matches=${2:-2000}
tactics=${3:-10000}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/support/x11-session.sh"
work=$(mktemp -d)
on_exit "rm -rf '$work'"
start_x11_session "$work"
"$here/make-collection.py" "$here/../examples/sample.pkm" "$work" "$matches" "$tactics"

QT_QPA_PLATFORM=xcb "$program" &
pid=$!
on_exit "kill $pid 2>/dev/null"
main=$(window_titled "Velloquin by Haldrune")
xdotool windowmove --sync "$main" 40 40
start_drag_source "$work" "$work/saves"
drag_onto saves "$main"
dialog=$(window_titled "Choose the folder for the tactics")
xdotool windowfocus --sync "$dialog"
xdotool key ctrl+a
xdotool type --delay 5 "$work/Tactics"
/usr/bin/python3 "$here/ping-window.py" "$main" >"$work/pings.txt" &
pinger=$!
start=$(date +%s.%N)
xdotool key Return
# The progress window comes first; the box at the end, titled alike, once it has gone.
progress=$(window_titled "Velloquin")
while xwininfo -id "$progress" 2>/dev/null | grep -q 'Map State: IsViewable'; do
    sleep 0.05
done
end=$(date +%s.%N)
window_titled "Velloquin" >/dev/null
kill "$pinger"
wait "$pinger"
echo "window-pause: $matches matches into $tactics tactic files: $(cat "$work/pings.txt"); collected in $(echo "$end - $start" | bc) s"
