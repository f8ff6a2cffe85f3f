#!/usr/bin/env bash
# Collects from the real window as a player does, in a real X server (Xvfb) with Qt's xcb
# platform: drags two matches from a file drag source onto the main window, chooses the folder
# for the tactics in the folder dialog, and reads the box at the end (copied with Ctrl+C, as a
# message box offers); then the same with a folder of season folders; then a folder of many
# matches, cancelled with Esc in the progress window, and once more at scale 2, cancelled with
# Enter. Checks the files written and the box's text, and keeps screenshots of the folder
# dialog, the progress window and the box.
#
#   collect-test.sh PROGRAM SAMPLE_MATCH SCREENSHOT_FOLDER
set -euo pipefail

if [ $# -ne 3 ]; then
    echo "usage: $0 PROGRAM SAMPLE_MATCH SCREENSHOT_FOLDER" >&2
    exit 2
fi
source "$(dirname "$0")/../support/x11-session.sh"
source "$(dirname "$0")/../support/same-picture.sh"

program=$1
sample=$2
folder=$3
mkdir -p "$folder"
work=$(mktemp -d)
on_exit "rm -rf '$work'"
start_x11_session "$work"

fail() {
    echo "collect-test: $1" >&2
    exit 1
}

# Two loose matches whose second tactics are the same, and two seasons in which Derby is
# played again with the first season's tactics.
mkdir -p "$work/loose" "$work/saves/2005-06/FA Cup" "$work/saves/2006-07/League" \
    "$work/Loose tactics"
tactics=$work/Tactics
if mkdir /tmp/velloquin-pictures 2>/dev/null; then
    on_exit "rm -rf /tmp/velloquin-pictures"
    tactics=/tmp/velloquin-pictures/Tactics
fi
mkdir "$tactics"
cp "$sample" "$work/loose/Derby.pkm"
cp "$sample" "$work/loose/Final.pkm"
# One byte of Final's first tactic changed (the example's first block starts at offset 1541).
printf '\001' | dd of="$work/loose/Final.pkm" bs=1 seek=1741 conv=notrunc status=none
cp "$sample" "$work/saves/2005-06/FA Cup/Derby.pkm"
cp "$work/loose/Final.pkm" "$work/saves/2006-07/League/Derby.pkm"
# Many matches, each with a tactic of its own, so that writing them takes a while.
mkdir -p "$work/many/2007-08 Season" "$work/Many tactics"
for i in $(seq 1000 2999); do
    match="$work/many/2007-08 Season/Round $i.pkm"
    cp "$sample" "$match"
    printf '%s' "$i" | dd of="$match" bs=1 seek=1741 conv=notrunc status=none
done

QT_QPA_PLATFORM=xcb "$program" &
pid=$!
on_exit "kill $pid 2>/dev/null"
main=$(window_titled "Velloquin by Haldrune")
xdotool windowmove --sync "$main" 40 40

start_drag_source "$work" "$work/loose/Derby.pkm|$work/loose/Final.pkm" "$work/saves" \
    "$work/many"

# The geometry of window $1 as xdotool gives it: X, Y, WIDTH, HEIGHT.
geometry_of() {
    xdotool getwindowgeometry --shell "$1" | grep -E '^(X|Y|WIDTH|HEIGHT)='
}

# Chooses $1 in the folder dialog, saving a screenshot of it as $2.
choose_folder() {
    local dialog
    dialog=$(window_titled "Choose the folder for the tactics")
    sleep 0.3
    import -window "$dialog" "$folder/$2"
    xdotool windowfocus --sync "$dialog"
    xdotool key ctrl+a
    xdotool type --delay 10 "$1"
    xdotool key Return
    wait_until_gone "$dialog"
}

# The box at the end: its text, selected and copied as a player copies it (a click in the text,
# Ctrl+A, Ctrl+C); a screenshot as $1; then OK. The progress window has the same title but
# closes by itself. $2 is the scale the program runs at, 1 unless given.
read_summary() {
    local box text X Y WIDTH HEIGHT scale=${2:-1}
    for _ in $(seq 60); do
        box=$(window_titled "Velloquin")
        sleep 0.5
        xwininfo -id "$box" 2>/dev/null | grep -q 'Map State: IsViewable' && break
    done
    import -window "$box" "$folder/$1"
    xdotool windowfocus --sync "$box"
    eval "$(geometry_of "$box")"
    xdotool mousemove $((X + 80 * scale)) $((Y + 20 * scale)) click 1
    xdotool key ctrl+a ctrl+c
    sleep 0.3
    text=$(xclip -o -selection clipboard)
    xdotool key Escape
    wait_until_gone "$box"
    printf '%s\n' "$text"
}

# The names of the files in folder $1, one a line, sorted.
files_in() {
    find "$1" -type f -printf '%f\n' | sort
}

expect_text() {
    if [ "$1" != "$2" ]; then
        printf 'collect-test: the box read\n%s\ninstead of\n%s\n' "$1" "$2" >&2
        exit 1
    fi
}

drag_onto "Derby.pkm+Final.pkm" "$main"
choose_folder "$work/Loose tactics" folder-dialog.png
expect_text "$(read_summary collection-summary-two-matches.png)" \
    "Tactics collected into $work/Loose tactics.

2 matches read: 2 with tactics, 0 without, 0 unreadable.
4 tactics found: 3 written, 0 already in the folder, 1 repeated, 0 failed."
[ "$(files_in "$work/Loose tactics")" = "$(printf 'Derby-1.tac\nDerby-2.tac\nFinal-1.tac')" ] ||
    fail "two matches gave $(files_in "$work/Loose tactics" | tr '\n' ' ')"

drag_onto saves "$main"
choose_folder "$tactics" folder-dialog-again.png
expect_text "$(read_summary collection-summary.png)" \
    "Tactics collected into $tactics.

2 matches read: 2 with tactics, 0 without, 0 unreadable.
4 tactics found: 3 written, 0 already in the folder, 1 repeated, 0 failed."
[ "$(files_in "$tactics")" = "$(printf 'Derby-1 (2).tac\nDerby-1.tac\nDerby-2.tac')" ] ||
    fail "the seasons gave $(files_in "$tactics" | tr '\n' ' ')"
if [ "$tactics" = /tmp/velloquin-pictures/Tactics ]; then
    same_picture "$folder/collection-summary.png" qt-collection-summary.png
fi
cmp -s <(tail -c 882 "$tactics/Derby-1 (2).tac") <(tail -c 882 "$work/Loose tactics/Final-1.tac") ||
    fail "Derby-1 (2).tac does not hold the second season's tactic"
import -window "$main" "$folder/main-window-after-collecting.png"

drag_onto many "$main"
choose_folder "$work/Many tactics" folder-dialog-many.png
progress=$(window_titled "Velloquin")
sleep 0.5  # long enough for the first matches, far too short for all of them
import -window "$progress" "$folder/collection-progress.png"
eval "$(geometry_of "$progress")"
unscaled_width=$WIDTH
xdotool windowfocus --sync "$progress"
xdotool key Escape
wait_until_gone "$progress"
summary=$(read_summary collection-summary-cancelled.png)
written=$(find "$work/Many tactics" -name '*.tac' | wc -l)
case $summary in
"Cancelled after "*" of 2000 matches."*"found: $written written,"*) ;;
*) fail "after Esc, with $written files written, the box read: $summary" ;;
esac
[ "$written" -lt 2000 ] || fail "Esc did not stop the collection"

xdotool windowfocus --sync "$main"
xdotool key alt+e
wait_for_end "$pid" || fail "Exit did not end the program"

# Scaled as on a high-DPI screen: the progress window is twice as wide as unscaled, Enter
# presses its Cancel, and the box at the end shows.
QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 "$program" &
pid=$!
on_exit "kill $pid 2>/dev/null"
main=$(window_titled "Velloquin by Haldrune")
xdotool windowmove --sync "$main" 40 40
mkdir "$work/Many tactics at scale 2"
drag_onto many "$main"
choose_folder "$work/Many tactics at scale 2" folder-dialog-scale-2.png
progress=$(window_titled "Velloquin")
sleep 0.5
eval "$(geometry_of "$progress")"
if [ "$WIDTH" -lt $((2 * unscaled_width - 1)) ] || [ "$WIDTH" -gt $((2 * unscaled_width + 1)) ]; then
    fail "the progress window is $WIDTH pixels wide at scale 2, $unscaled_width unscaled"
fi
import -window "$progress" "$folder/collection-progress-scale-2.png"
xdotool windowfocus --sync "$progress"
xdotool key Return
wait_until_gone "$progress"
summary=$(read_summary collection-summary-scale-2.png 2)
case $summary in
"Cancelled after "*) ;;
*) fail "after Enter in the progress window the box read: $summary" ;;
esac
xdotool windowfocus --sync "$main"
xdotool key alt+e
wait_for_end "$pid" || fail "Exit did not end the program at scale 2"
echo "collect-test: screenshots in $folder"
