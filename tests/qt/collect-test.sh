#!/usr/bin/env bash
# Collects from the real window as a player does, in a real X server (Xvfb) with Qt's xcb
# platform: drags two matches from a file drag source onto the main window, chooses the folder
# for the tactics in the folder dialog, and reads the box at the end (copied with Ctrl+C, as a
# message box offers); then the same with a folder of season folders; then a folder of many
# matches, cancelled with Esc in the progress window, and once more at scale 2, cancelled with
# Enter. A folder without matches is told before any folder dialog, and a folder that cannot
# take files (immutable, or read-only where the test may not make it immutable) is refused in
# an error box and the folder dialog asked again. Every key goes to the window that has just
# come up, never one clicked or focused first: the keyboard follows the dialogs. Checks the
# files written and the boxes' texts, and keeps screenshots of the folder dialog, the progress
# window, the error boxes and the box at the end.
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
# A season folder holding no match, and a folder no file can be created in.
mkdir -p "$work/Empty season" "$work/Locked"
touch "$work/Empty season/notes.txt"
if chattr +i "$work/Locked" 2>/dev/null; then
    on_exit "chattr -i '$work/Locked'"
else
    chmod 0555 "$work/Locked"
fi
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
    "$work/many" "$work/Empty season"

# The geometry of window $1 as xdotool gives it: X, Y, WIDTH, HEIGHT.
geometry_of() {
    xdotool getwindowgeometry --shell "$1" | grep -E '^(X|Y|WIDTH|HEIGHT)='
}

# Chooses $1 in the folder dialog, saving a screenshot of it as $2. The keys go where the
# keyboard is: to the dialog, which takes it as it comes up.
choose_folder() {
    local dialog
    dialog=$(window_titled "Choose the folder for the tactics")
    sleep 0.3
    import -window "$dialog" "$folder/$2"
    xdotool key ctrl+a
    xdotool type --delay 10 "$1"
    xdotool key Return
    wait_until_gone "$dialog"
}

# The box titled "Velloquin" once it shows (the progress window has the same title but closes
# by itself): its id, after a screenshot as $1.
await_box() {
    local box
    for _ in $(seq 60); do
        box=$(window_titled "Velloquin")
        sleep 0.5
        xwininfo -id "$box" 2>/dev/null | grep -q 'Map State: IsViewable' && break
    done
    import -window "$box" "$folder/$1"
    echo "$box"
}

# The text of box $1, selected and copied as a player copies it (a click in its first line, Ctrl+A,
# Ctrl+C). $2 is the scale the program runs at.
copy_box_text() {
    local X Y WIDTH HEIGHT
    xdotool windowfocus --sync "$1"
    eval "$(geometry_of "$1")"
    xdotool mousemove $((X + 80 * $2)) $((Y + 4 * $2)) click 1
    xdotool key ctrl+a ctrl+c
    sleep 0.3
    xclip -o -selection clipboard
}

# The box at the end: its text, a screenshot as $1; then Esc. $2 is the scale the program runs
# at, 1 unless given.
read_summary() {
    local box text
    box=$(await_box "$1")
    text=$(copy_box_text "$box" "${2:-1}")
    xdotool key Escape
    wait_until_gone "$box"
    printf '%s\n' "$text"
}

# The error box that has just come up: it must have the keyboard before anything is clicked;
# its text, a screenshot as $1; then Enter.
read_error_box() {
    local box text
    box=$(await_box "$1")
    for _ in $(seq 50); do
        [ "$(xdotool getactivewindow)" = "$box" ] && break
        sleep 0.1
    done
    [ "$(xdotool getactivewindow)" = "$box" ] || fail "the error box came up without the keyboard"
    text=$(copy_box_text "$box" 1)
    xdotool key Return
    wait_until_gone "$box"
    printf '%s\n' "$text"
}

# Fails when a window titled $1 shows.
expect_no_window() {
    if xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; then
        fail "\"$1\" came up"
    fi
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

drag_onto "Empty season" "$main"
expect_text "$(read_error_box collection-no-match.png)" \
    "No match (a file ending in .pkm) in $work/Empty season."
expect_no_window "Choose the folder for the tactics"

drag_onto "Derby.pkm+Final.pkm" "$main"
choose_folder "$work/Locked" folder-dialog-locked.png
expect_text "$(read_error_box collection-folder-refused.png)" \
    "Cannot collect into the folder $work/Locked: no file can be created in it; permission denied."
[ -z "$(ls -A "$work/Locked")" ] || fail "the refused folder holds $(ls -A "$work/Locked")"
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
xdotool key Escape
wait_until_gone "$progress"
summary=$(read_summary collection-summary-cancelled.png)
written=$(find "$work/Many tactics" -name '*.tac' | wc -l)
# Each round's first tactic is its own, the second the same in all: K matches read wrote K + 1
# files, whatever the moment of the cancel.
read_count=$(sed -n 's/^Cancelled after \([0-9]*\) of 2000 matches\.$/\1/p' <<<"$summary")
case $summary in
"Cancelled after "*" of 2000 matches."*"found: $written written,"*) ;;
*) fail "after Esc, with $written files written, the box read: $summary" ;;
esac
[ "$written" -eq $((read_count + 1)) ] ||
    fail "the box counts $read_count matches read, with $written files on disk"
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
