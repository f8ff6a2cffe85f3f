#!/usr/bin/env bash
# How long the desktop window's event loop, and so its painting, is ever held up while it
# collects a big collection: MATCHES matches in season folders into a folder of TACTICS tactic
# files, dropped onto the real window under Xvfb as a player drops them. Prints the longest and
# the median answer to the window manager's ping during the collection, and its time. PROGRAM is
# the Qt program, or the Windows one (a .exe), which runs under Wine in the Windows tests'
# prefix beside it (made there when no test run has made it); Wine does not answer the ping,
# so the test helper built beside it sends the window WM_NULL instead, which its thread
# answers between two messages, as it paints.
#
#   bench/window-pause.sh PROGRAM [MATCHES] [TACTICS]
set -euo pipefail
program=$(realpath "$1")
matches=${2:-2000}
tactics=${3:-10000}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/support/x11-session.sh"
work=$(mktemp -d)
on_exit "rm -rf '$work'"
start_x11_session "$work"
"$here/make-collection.py" "$here/../examples/sample.pkm" "$work" "$matches" "$tactics"

wine=
case $program in
*.exe)
    wine=/usr/lib/wine/wine64
    export WINEPREFIX=${WINEPREFIX:-$(dirname "$program")/wineprefix} WINEDEBUG=-all
    [ -e "$WINEPREFIX/system.reg" ] ||
        WINEDLLOVERRIDES="mscoree,mshtml=" "$wine" wineboot --init >"$work/wineboot.log" 2>&1
    on_exit "/usr/lib/wine/wineserver -k 2>/dev/null"
    "$wine" "$program" 2>/dev/null &
    # Wine's drive Z: is the root of the file system.
    tactics_folder="Z:${work//\//\\}\\Tactics"
    ;;
*)
    QT_QPA_PLATFORM=xcb "$program" &
    tactics_folder=$work/Tactics
    ;;
esac
pid=$!
on_exit "kill $pid 2>/dev/null"

# The window titled "Velloquin" that has a size: the progress window, then the box at the end.
# The Windows program's hidden application window has the same title and one pixel.
sized_window_titled() {
    local id
    for _ in $(seq 600); do
        for id in $(xdotool search --onlyvisible --name '^Velloquin$' 2>/dev/null || true); do
            if xwininfo -id "$id" 2>/dev/null | grep -qE '^ +Width: ([2-9]|[0-9]{2,})$'; then
                echo "$id"
                return 0
            fi
        done
        sleep 0.1
    done
    x11_fail "no window titled Velloquin"
}

main=$(window_titled "Velloquin by Haldrune")
xdotool windowmove --sync "$main" 40 40
start_drag_source "$work" "$work/saves"
drag_onto saves "$main"
dialog=$(window_titled "Choose the folder for the tactics")
xdotool windowactivate --sync "$dialog"
sleep 0.5
xdotool key ctrl+a
xdotool type --delay 5 "$tactics_folder"
if [ -n "$wine" ]; then
    "$wine" "$(dirname "$program")/tests/win32/window_driver.exe" answers "Velloquin by Haldrune" \
        "Z:${work//\//\\}\\stop" >"$work/pings.txt" &
else
    /usr/bin/python3 "$here/ping-window.py" "$main" >"$work/pings.txt" &
fi
pinger=$!
start=$(date +%s.%N)
xdotool key Return
progress=$(sized_window_titled)
while xwininfo -id "$progress" 2>/dev/null | grep -q 'Map State: IsViewable'; do
    sleep 0.05
done
end=$(date +%s.%N)
sized_window_titled >/dev/null
touch "$work/stop"
[ -n "$wine" ] || kill "$pinger"
wait "$pinger"
echo "window-pause: $matches matches into $tactics tactic files: $(cat "$work/pings.txt"); collected in $(echo "$end - $start" | bc) s"
