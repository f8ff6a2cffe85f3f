#!/usr/bin/env bash
# Starts the built program in a real X server (Xvfb) with Qt's xcb platform, waits for its main
# window (under a window manager, to check that its frame is centred) and saves screenshots:
# the window as it starts, the window after Match > Load of the example match beside the
# program (typed into the real open dialog, after a close request to the main window that must
# leave it open), and the about box (Alt+A).
# Then Exit (Alt+E, with the about box still open) must end the program at once with status 0.
# Started again with a match named on its command line, it shows the same loaded window; with a
# missing one, the error box. Then both windows again at QT_SCALE_FACTOR 1.5 and 2.
#
#   smoke-test.sh PROGRAM SCREENSHOT_FOLDER
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 PROGRAM SCREENSHOT_FOLDER" >&2
    exit 2
fi
source "$(dirname "$0")/../support/x11-session.sh"
source "$(dirname "$0")/../support/same-picture.sh"

program=$1
folder=$2
mkdir -p "$folder"
work=$(mktemp -d)
on_exit "rm -rf '$work'"
start_x11_session "$work"

# The window's frame, as the window manager drew it, centred on the 1024 x 768 screen.
check_centred() {
    local id=$1 name=$2 x y width height left right top bottom
    eval "$(xwininfo -id "$id" | awk '
        /Absolute upper-left X/ { print "x=" $NF } /Absolute upper-left Y/ { print "y=" $NF }
        /Width:/ { print "width=" $NF } /Height:/ { print "height=" $NF }')"
    IFS=', ' read -r left right top bottom < <(xprop -id "$id" _NET_FRAME_EXTENTS | sed 's/.*= //')
    local dx=$(((x - left) * 2 + left + width + right - 1024))
    local dy=$(((y - top) * 2 + top + height + bottom - 768))
    if [ "${dx#-}" -gt 2 ] || [ "${dy#-}" -gt 2 ] || [ "$top" -eq 0 ]; then
        echo "smoke-test: $name is not centred with its frame (frame $left $right $top $bottom, twice the offset $dx $dy)" >&2
        exit 1
    fi
}

QT_QPA_PLATFORM=xcb "$program" &
pid=$!
on_exit "kill $pid 2>/dev/null"

main=$(window_titled "Velloquin by Haldrune")
sleep 0.5  # let the first paint finish
check_centred "$main" "the main window"
import -window "$main" "$folder/main-window.png"

xdotool windowfocus --sync "$main"
xdotool key alt+m l
dialog=$(window_titled "Open")
# Closing the main window (its close box, the taskbar's Close) while the dialog is up ends
# nothing: the dialog stays in front, as on Windows.
wmctrl -i -c "$main"
sleep 0.5
kill -0 "$pid" 2>/dev/null || {
    echo "smoke-test: closing the main window with the open dialog up ended the program" >&2
    exit 1
}
[ "$(xdotool getactivewindow)" = "$dialog" ] || {
    echo "smoke-test: closing the main window with the open dialog up took the dialog's place" >&2
    exit 1
}
xdotool windowfocus --sync "$dialog"
xdotool type --delay 20 sample.pkm
xdotool key Return
sleep 0.5
import -window "$main" "$folder/main-window-loaded.png"
same_picture "$folder/main-window-loaded.png" qt-main-window.png

xdotool windowfocus --sync "$main"
xdotool key alt+a
about=$(window_titled "About...")
sleep 0.5
check_centred "$about" "the about box"
import -window "$about" "$folder/about-box.png"

xdotool windowfocus --sync "$main"
xdotool key alt+e
wait_for_end "$pid" || {
    echo "smoke-test: Exit did not end the program" >&2
    exit 1
}
wait "$pid"

# Started with a match named on its command line, as the desktop entry's Exec line starts it
# from a file manager: the window shows it loaded, as after Match > Load of it, with no dialog;
# an unreadable one is named in the error box.
cp "$(dirname "$program")/sample.pkm" "$work/Derby Cup.pkm"
QT_QPA_PLATFORM=xcb "$program" "$work/Derby Cup.pkm" &
pid=$!
on_exit "kill $pid 2>/dev/null"
main=$(window_titled "Velloquin by Haldrune")
sleep 0.5
import -window "$main" "$folder/main-window-opened.png"
# Left of the Save as... buttons, the picture of the window after Match > Load: the captions and
# both "Status: loaded". The buttons differ: a window that shows with a button enabled focuses it.
for picture in "$folder/main-window-opened.png" "$(dirname "$0")/../../docs/pictures/qt-main-window.png"; do
    convert "$picture" -crop 150x+0+0 +repage "$work/left-of-$(basename "$picture")"
done
differing=$(compare -metric AE "$work/left-of-main-window-opened.png" \
    "$work/left-of-qt-main-window.png" null: 2>&1 || true)
[ "$differing" = 0 ] || x11_fail "the window started with a match is not the loaded window ($differing pixels differ)"
xdotool windowfocus --sync "$main"
xdotool key alt+e
wait_for_end "$pid" || {
    echo "smoke-test: Exit did not end the program started with a match" >&2
    exit 1
}
wait "$pid"
QT_QPA_PLATFORM=xcb "$program" "$work/Gone Cup.pkm" &
pid=$!
on_exit "kill $pid 2>/dev/null"
error=$(window_titled "Velloquin")
sleep 0.5
import -window "$error" "$folder/error-box-opened.png"
xdotool windowfocus --sync "$error"
xdotool key Return
wait_until_gone "$error"
main=$(window_titled "Velloquin by Haldrune")
xdotool windowfocus --sync "$main"
xdotool key alt+e
wait_for_end "$pid" || {
    echo "smoke-test: Exit did not end the program after the error box" >&2
    exit 1
}
wait "$pid"

# Scaled as on a high-DPI screen (QT_SCALE_FACTOR 1.5 and 2): both windows are their layout's
# width times the factor within a pixel, centred; screenshots of both, to look at for clipping.
check_width() {
    local id=$1 name=$2 layout=$3 factor=$4 width
    width=$(xwininfo -id "$id" | awk '/Width:/ { print $NF }')
    if ! awk -v w="$width" -v l="$layout" -v f="$factor" 'BEGIN { d = w - l * f; exit !(d <= 1 && d >= -1) }'; then
        echo "smoke-test: $name is $width pixels wide at scale $factor, not $layout x $factor" >&2
        exit 1
    fi
}
for factor in 1.5 2; do
    QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$factor "$program" &
    pid=$!
    on_exit "kill $pid 2>/dev/null"
    main=$(window_titled "Velloquin by Haldrune")
    sleep 0.5
    check_width "$main" "the main window" 217 "$factor"
    check_centred "$main" "the main window at scale $factor"
    import -window "$main" "$folder/main-window-scale-$factor.png"
    xdotool windowfocus --sync "$main"
    xdotool key alt+a
    about=$(window_titled "About...")
    sleep 0.5
    check_width "$about" "the about box" 298 "$factor"
    import -window "$about" "$folder/about-box-scale-$factor.png"
    xdotool windowfocus --sync "$main"
    xdotool key alt+e
    wait_for_end "$pid" || {
        echo "smoke-test: Exit did not end the program at scale $factor" >&2
        exit 1
    }
    wait "$pid"
done
echo "smoke-test: screenshots in $folder"
