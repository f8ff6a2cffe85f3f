#!/usr/bin/env bash
# The Win32 desktop program as a user drives it, under Wine on a private Xvfb with a window
# manager: Match > Load of the example match typed into the open dialog, Save as... of tactic 2
# typed into the save dialog and compared byte for byte with pkm2tac's file, a missing match
# and its error box, the about box (Esc, Shift+Enter and Ctrl+Enter do nothing, Enter and the
# close box hide it, it comes back where it was left, its mail link), Exit with the about box
# open, the close box of the main window, and a match named on the command line. Screenshots of
# every window land in BUILD_DIR/screenshots.
#
#   window-test.sh BUILD_DIR VELLOQUIN_EXE WINDOW_DRIVER_EXE PKM2TAC_EXE
set -euo pipefail
source "$(dirname "$0")/../support/x11-session.sh"
source "$(dirname "$0")/../support/same-picture.sh"

if [ $# -ne 4 ]; then
    echo "usage: $0 BUILD_DIR VELLOQUIN_EXE WINDOW_DRIVER_EXE PKM2TAC_EXE" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
program=$(realpath "$2")
driver=$(realpath "$3")
pkm2tac=$(realpath "$4")
work=$build/window-test
shots=$build/screenshots
# A run ended by its timeout leaves its immutable folder behind (below): made mutable first.
[ ! -d "$work/collect/Locked" ] || chattr -i "$work/collect/Locked" 2>/dev/null || true
rm -rf "$work" "$shots"
mkdir -p "$work" "$shots"

# The Wine loader of the build (VELLOQUIN_WINE, as scripts/run-windows-tests sets it): 32-bit Wine
# and a prefix made as a 32-bit Windows for a 32-bit program.
wine=${VELLOQUIN_WINE:-/usr/lib/wine/wine64}
wineserver=/usr/lib/wine/wineserver
export WINEPREFIX=$build/wineprefix-window WINEDEBUG=-all LC_ALL=C.UTF-8
unset WINEDLLOVERRIDES

test_started=$(date +%s)
# Fails the test, keeping a screenshot of the whole screen and the names of the windows on it.
fail() {
    echo "window-test: $* (after $(($(date +%s) - test_started)) s)" >&2
    if [ -n "${DISPLAY:-}" ]; then
        import -window root "$shots/failure.png" 2>/dev/null || true
        echo "window-test: windows on the screen (screenshot in $shots/failure.png):" >&2
        xdotool search --onlyvisible --name . 2>/dev/null | while read -r id; do
            echo "  $id $(xdotool getwindowname "$id")" >&2
        done
    fi
    exit 1
}
# A command that fails outside a check ends the test too (set -e): say where.
trap 'echo "window-test: a command failed at line $LINENO (after $(($(date +%s) - test_started)) s)" >&2' ERR

# The Windows name of a file here: Wine's Z: drive is the root of the file system.
windows_path() {
    local path=$1
    echo "Z:${path//\//\\}"
}

# Under a window manager: without one Wine waits about 2 s on every window it hides.
start_x11_session "$work"
# Wine ends first, while its X server is still there: these steps run in reverse order.
on_exit "$wineserver -k 2>/dev/null"

# The test's own Wine prefix, made once per build folder: Wine's own fonts copied in (Wine on
# Debian does not find them where the package puts them), Times New Roman and Arial mapped to
# their Liberation look-alikes, no window manager frames round Wine's own, and a stand-in for
# the program that mailto: links go to, which records what it is given.
mailto_log=$work/mailto.txt
# A .reg file's string: backslashes and quotes escaped, in quotes.
reg_string() {
    local text=${1//\\/\\\\}
    printf '"%s"' "${text//\"/\\\"}"
}
prepare_prefix() {
    if [ ! -e "$WINEPREFIX/velloquin-window-test" ]; then
        rm -rf "$WINEPREFIX"
        WINEDLLOVERRIDES="mscoree,mshtml=" "$wine" wineboot --init >"$work/wineboot.log" 2>&1 ||
            { cat "$work/wineboot.log"; fail "cannot create the Wine prefix"; }
        cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
        touch "$WINEPREFIX/velloquin-window-test"
    fi
    local handler
    handler="\"$(windows_path "$driver")\" record \"$(windows_path "$mailto_log")\" \"%1\""
    cat >"$work/settings.reg" <<REG
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]
"Times New Roman"="Liberation Serif"
"Arial"="Liberation Sans"

[HKEY_CURRENT_USER\\Control Panel\\Desktop]
"LogPixels"=dword:00000060

[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]
"Decorated"="N"

[HKEY_CLASSES_ROOT\\mailto\\shell\\open\\command]
@=$(reg_string "$handler")
REG
    "$wine" regedit /S "$(windows_path "$work/settings.reg")"
}
prepare_prefix

# The control listing of the window titled $1 (see WindowDriver.cpp), or failure.
controls() {
    "$wine" "$driver" list "$1" | tr -d '\r'
}

# Waits up to 60 s (Wine is slow on a busy machine) until `controls TITLE` holds the line
# pattern $2 (grep -E), or until the window is there at all when $2 is empty; prints the listing.
await() {
    local title=$1 pattern=${2:-.}
    local listing
    for _ in $(seq 300); do
        if listing=$(controls "$title") && grep -qE -- "$pattern" <<<"$listing"; then
            echo "$listing"
            return 0
        fi
        sleep 0.2
    done
    echo "$listing" >&2
    fail "window \"$title\" never showed /$pattern/"
}

# Waits up to 60 s until no visible window is titled $1.
await_gone() {
    for _ in $(seq 300); do
        controls "$1" >/dev/null || return 0
        sleep 0.2
    done
    fail "window \"$1\" is still showing"
}

# The X window that Wine made for the top-level window titled $1; not the application
# window's, which has the title "Velloquin" too but is one pixel small. Asks again for up to
# 10 s: a search stops with BadWindow when some other window goes away while it looks.
x_window() {
    local id ids
    for _ in $(seq 50); do
        # shellcheck disable=SC2001 # one sed escapes every special character at once
        ids=$(xdotool search --onlyvisible --name "^$(sed 's/[.[\*^$]/\\&/g' <<<"$1")\$" 2>/dev/null) || ids=
        for id in $ids; do
            if xwininfo -id "$id" 2>/dev/null | grep -qE '^ +Width: ([2-9]|[0-9]{2,})$'; then
                echo "$id"
                return
            fi
        done
        sleep 0.2
    done
}

# Keys as xdotool names them, sent to the window titled $1 once it is active; Escape first, so
# that no menu is left in menu mode.
keys_to() {
    local title=$1
    shift
    local id
    id=$(x_window "$title")
    [ -n "$id" ] || fail "no X window for \"$title\""
    xdotool windowactivate --sync "$id"
    xdotool key --clearmodifiers "$@"
}

# Text typed by the Win32 helper into the window titled $1 once it is active.
type_into() {
    xdotool windowactivate --sync "$(x_window "$1")"
    "$wine" "$driver" type "$2"
}

# The screen point "X Y" at the centre of the control whose listing line matches $2 in the
# window titled $1.
centre_of() {
    local line
    line=$(controls "$1" | grep -E -m 1 -- "$2") || fail "no control /$2/ in \"$1\""
    sed -E 's/.* centre (-?[0-9]+),(-?[0-9]+)$/\1 \2/' <<<"$line"
}

# A left click at the centre of that control.
click() {
    local x y
    read -r x y <<<"$(centre_of "$1" "$2")"
    xdotool windowactivate --sync "$(x_window "$1")"
    xdotool mousemove "$x" "$y" click 1
}

screenshot() {
    import -window "$(x_window "$1")" "$shots/$2.png"
}

# The screen from the top-left corner of the window titled $2, $3 × $4 pixels: the window with
# whatever lies over it.
screenshot_screen() {
    local frame
    frame=$(controls "$2" | sed -nE '1s/.* frame (-?[0-9]+),(-?[0-9]+) .*/+\1+\2/p')
    import -window root -crop "$3x$4$frame" +repage "$shots/$1.png"
}

# A left click on the close box of the window titled $1.
click_close_box() {
    local point
    point=$("$wine" "$driver" closebox "$1" | tr -d '\r') || fail "no close box on \"$1\": $point"
    local x y
    read -r x y <<<"$point"
    xdotool windowactivate --sync "$(x_window "$1")"
    xdotool mousemove "$x" "$y" click 1
}

# Waits up to 60 s for the program to end; fails unless it ends with status 0.
await_exit() {
    for _ in $(seq 300); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    kill -0 "$pid" 2>/dev/null && fail "$1 did not end the program"
    local status=0
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || fail "$1 ended the program with status $status"
}

# The top-left corner of the window titled $1 on the screen, as "X,Y".
frame_of() {
    controls "$1" | sed -nE '1s/.* frame (-?[0-9]+,-?[0-9]+) .*/\1/p'
}

# What has the keyboard focus in the thread of the window titled $1 (see WindowDriver.cpp).
focus_in() {
    "$wine" "$driver" focus "$1" | tr -d '\r'
}

# Waits up to 20 s until the focus in the window titled $1 is $2 (a whole line as focus_in
# prints it); $3 says what was done.
await_focus() {
    local now
    for _ in $(seq 100); do
        now=$(focus_in "$1")
        [ "$now" = "$2" ] && return 0
        sleep 0.2
    done
    fail "after $3 the focus is \"$now\", not \"$2\""
}

# How many visible windows are titled $1.
count_windows() {
    "$wine" "$driver" count "$1" | tr -d '\r'
}

# The about box's labels and logo (listing $1, at $2 DPI): none overlaps another, and all lie
# inside the panel's bevels (the panel is 8, 8; 281 x 73 at 96 DPI, scaled by its edges).
check_about_labels() {
    sed -nE 's/^control Static "(.*)" enabled visible ([0-9]+),([0-9]+) ([0-9]+)x([0-9]+) .*/\2 \3 \4 \5 \1/p' <<<"$1" |
        awk -v dpi="$2" '
            function scaled(v) { return int((v * dpi + 48) / 96) }
            { x[NR] = $1; y[NR] = $2; w[NR] = $3; h[NR] = $4
              name[NR] = $0; sub(/^[0-9]+ [0-9]+ [0-9]+ [0-9]+ /, "", name[NR]) }
            END {
                left = scaled(8) + 2; top = scaled(8) + 2
                right = scaled(8 + 281) - 2; bottom = scaled(8 + 73) - 2
                for (i = 1; i <= NR; i++) {
                    if (x[i] < left || y[i] < top || x[i] + w[i] > right || y[i] + h[i] > bottom)
                        { print "\"" name[i] "\" leaves the panel"; bad = 1 }
                    for (j = i + 1; j <= NR; j++)
                        if (x[i] < x[j] + w[j] && x[j] < x[i] + w[i] && y[i] < y[j] + h[j] && y[j] < y[i] + h[i])
                            { print "\"" name[i] "\" overlaps \"" name[j] "\""; bad = 1 }
                }
                if (NR < 7) { print "only " NR " labels"; bad = 1 }
                exit bad
            }' || fail "about box at $2 DPI: $1"
}

# Both group boxes' frames drawn whole in screenshot $1 of the main window (listing $2): the
# boxes overlap by their edge row, and the bottom line of "Tactic #1" looks as that of
# "Tactic #2", which nothing lies on.
check_group_frames() {
    local client_x client_y frame_x frame_y k x y width height
    read -r client_x client_y frame_x frame_y < <(sed -nE \
        '1s/.* at (-?[0-9]+),(-?[0-9]+) frame (-?[0-9]+),(-?[0-9]+) .*/\1 \2 \3 \4/p' <<<"$2")
    for k in 1 2; do
        read -r x y width height < <(sed -nE \
            "s/^control Button \"Tactic #$k\" enabled visible ([0-9]+),([0-9]+) ([0-9]+)x([0-9]+) .*/\1 \2 \3 \4/p" <<<"$2")
        convert "$shots/$1.png" -crop "$((width - 8))x2+$((client_x - frame_x + x + 4))+$((client_y - frame_y + y + height - 2))" \
            +repage "$work/bottom-line-$k.ppm"
    done
    cmp -s "$work/bottom-line-1.ppm" "$work/bottom-line-2.ppm" ||
        fail "the bottom line of \"Tactic #1\" is not drawn whole in $1.png"
}

# Waits up to 60 s until the file $1 has $2 lines.
await_lines() {
    for _ in $(seq 300); do
        [ -e "$1" ] && [ "$(wc -l <"$1")" -ge "$2" ] && return 0
        sleep 0.2
    done
    fail "$1 never had $2 lines"
}

echo "window-test: X display $DISPLAY, Wine prefix $WINEPREFIX"
# Starts the program from the scratch folder with the arguments given; its diagnostics go to a
# log there.
start_program() {
    (cd "$work" && exec "$wine" "$program" "$@" 2>>"$work/velloquin.log") &
    pid=$!
    on_exit "kill $pid 2>/dev/null"
}

started=$(date +%s%N)
start_program
main="Velloquin by Haldrune"
listing=$(await "$main")
shown=$(date +%s%N)
echo "window-test: start to main window $(((shown - started) / 1000000)) ms"
echo "$listing"
screenshot "$main" main-window
check_group_frames main-window "$listing"

# Before any Load: both slots not loaded, both Save as... buttons greyed, every control where
# the layout puts it (client coordinates) in a 217 × 97 client area.
expect_lines() {
    local listing=$1
    shift
    local line
    for line in "$@"; do
        grep -qxF -- "$line" <<<"$(sed -E 's/ centre [-0-9]+,[-0-9]+$//' <<<"$listing")" ||
            { echo "$listing" >&2; fail "expected the line: $line"; }
    done
}
grep -q '^window TForm1 client 217x97 .* owner TApplication enabled$' <<<"$listing" ||
    fail "main window's client area or owner: $listing"
# One taskbar button, the hidden application window's, titled "Velloquin" with the program's
# icon: by the Windows rule (visible, top-level, unowned and no tool window, or an app window),
# and as Wine tells the X desktop (the windows not marked to be skipped by a taskbar; the icon
# Wine hands over, since another process cannot ask a window for its icon under Wine).
taskbar=$("$wine" "$driver" taskbar | tr -d '\r') || taskbar=
[ "$taskbar" = 'taskbar "Velloquin" TApplication' ] ||
    fail "the taskbar would show: ${taskbar:-nothing}"
# A window that closes while it is looked at (a tooltip, Wine's own) is left out, and the look
# is taken again for up to 10 s until it shows what a taskbar shows once the program is up.
x_taskbar() {
    local id name icon
    for id in $(xdotool search --onlyvisible --name . 2>/dev/null || true); do
        xprop -id "$id" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_SKIP_TASKBAR && continue
        name=$(xdotool getwindowname "$id" 2>/dev/null) || continue
        icon=no
        xprop -id "$id" _NET_WM_ICON 2>/dev/null | grep -q 'Icon (32 x 32)' && icon=yes
        echo "$name icon $icon"
    done
}
for _ in $(seq 50); do
    x_taskbar_shows=$(x_taskbar)
    [ "$x_taskbar_shows" = "Velloquin icon yes" ] && break
    sleep 0.2
done
[ "$x_taskbar_shows" = "Velloquin icon yes" ] ||
    fail "the X taskbar would show: ${x_taskbar_shows:-nothing}"
expect_lines "$listing" \
    'control Button "Tactic #1" enabled visible 0,0 217x49' \
    'control Static "Status: not loaded" enabled visible 8,24 121x19' \
    'control Button "Save as..." disabled visible 152,16 57x25' \
    'control Button "Tactic #2" enabled visible 0,48 217x49' \
    'control Static "Status: not loaded" enabled visible 8,72 121x19' \
    'control Button "Save as..." disabled visible 152,64 57x25'

# With no button enabled, Tab and Shift+Tab leave the focus on the form.
save1_focus='focus control Button "Save as..." 152,16'
save2_focus='focus control Button "Save as..." 152,64'
keys_to "$main" Tab shift+Tab
await_focus "$main" "focus window TForm1" "Tab with no button enabled"

# Match > Load with the example match's full path typed into the open dialog.
sample=$(windows_path "$(dirname "$program")/sample.pkm")
keys_to "$main" Escape alt+m l
await "Open" >/dev/null
screenshot "Open" open-dialog
type_into "Open" "$sample"
keys_to "Open" Return
await_gone "Open"
listing=$(await "$main" 'Status: loaded.* 8,72 ')
expect_lines "$listing" \
    'control Static "Status: loaded" enabled visible 8,24 121x19' \
    'control Button "Save as..." enabled visible 152,16 57x25' \
    'control Static "Status: loaded" enabled visible 8,72 121x19' \
    'control Button "Save as..." enabled visible 152,64 57x25'
screenshot "$main" main-window-loaded
same_picture "$shots/main-window-loaded.png" win32-main-window.png

# The keyboard: Tab and Shift+Tab go round the enabled buttons, Enter and Space press the
# focused one, and the focus comes back to it when its dialog closes; menu keys keep working
# while a button has the focus.
keys_to "$main" Tab
await_focus "$main" "$save1_focus" "Tab after a Load"
keys_to "$main" Tab
await_focus "$main" "$save2_focus" "a second Tab"
keys_to "$main" Tab
await_focus "$main" "$save1_focus" "a third Tab"
keys_to "$main" shift+Tab
await_focus "$main" "$save2_focus" "Shift+Tab"
screenshot "$main" main-window-focus
for key in Return space; do
    keys_to "$main" "$key"
    await "Save As" >/dev/null
    keys_to "Save As" Escape
    await_gone "Save As"
    await_focus "$main" "$save2_focus" "$key on a button and a cancelled save dialog"
done
keys_to "$main" alt+a
await "About..." >/dev/null
keys_to "About..." Return
await_gone "About..."
await_focus "$main" "$save2_focus" "the about box opened with Alt+A and closed"
keys_to "$main" alt+m l
await "Open" >/dev/null
keys_to "Open" Escape
await_gone "Open"
await_focus "$main" "$save2_focus" "Alt+M, L and a cancelled open dialog"

# Save as... of tactic 2, "Attack" typed into the save dialog, which starts beside the program:
# the file is pkm2tac's for the same tactic and name, byte for byte.
folder=$(dirname "$program")
rm -f "$folder/Attack.tac"
# The tooltip "Save" over an enabled Save as... button.
read -r x y <<<"$(centre_of "$main" 'Save as\.\.\.".* 152,16 ')"
xdotool mousemove "$x" "$y"
await "Save" '^window tooltips_class32 ' >/dev/null
screenshot_screen main-window-tooltip "$main" 320 200
click "$main" 'Save as\.\.\.".* 152,64 '
await "Save As" >/dev/null
screenshot "Save As" save-dialog
type_into "Save As" "Attack"
keys_to "Save As" Return
await_gone "Save As"
mkdir "$work/expected"
"$wine" "$pkm2tac" -t 2 -o "$(windows_path "$work/expected/Attack")" \
    "$(windows_path "$folder/sample.pkm")" >/dev/null
for _ in $(seq 100); do
    [ -e "$folder/Attack.tac" ] && break
    sleep 0.2
done
cmp "$work/expected/Attack.tac" "$folder/Attack.tac" || fail "Attack.tac is not tactic 2"

# The save dialog is shared by both buttons and offers the name as it was typed, without the
# ".tac" the writer added; a cancel writes nothing.
click "$main" 'Save as\.\.\.".* 152,16 '
await "Save As" '^control Edit "Attack" ' >/dev/null
keys_to "Save As" Escape
await_gone "Save As"
cmp -s "$work/expected/Attack.tac" "$folder/Attack.tac" || fail "a cancelled save changed Attack.tac"

# A name outside ASCII, typed as Unicode, names the file and the tactic as pkm2tac does.
unicode_name="Ñandú 1"
rm -f "$folder/$unicode_name.tac"
click "$main" 'Save as\.\.\.".* 152,16 '
await "Save As" >/dev/null
type_into "Save As" "$unicode_name"
keys_to "Save As" Return
await_gone "Save As"
"$wine" "$pkm2tac" -t 1 -o "$(windows_path "$work/expected/$unicode_name")" \
    "$(windows_path "$folder/sample.pkm")" >/dev/null
cmp "$work/expected/$unicode_name.tac" "$folder/$unicode_name.tac" ||
    fail "$unicode_name.tac is not tactic 1 under that name"

# A match that is not there: the open dialog offers the name chosen last, and the error box,
# owned by the main window, names the file and ends in a full stop.
keys_to "$main" Escape alt+m l
await "Open" '^control Edit "sample\.pkm" ' >/dev/null
missing=$(windows_path "$work/missing.pkm")
type_into "Open" "$missing"
keys_to "Open" Return
listing=$(await "Velloquin" 'control Static ".*missing\.pkm.*\."')
grep -q '^window #32770 ' <<<"$listing" || fail "the error box is not a message box: $listing"
screenshot "Velloquin" error-box
keys_to "Velloquin" Return
await_gone "Velloquin"

# Dropped files, from a small X drag source (Tk with tkdnd) driven by the mouse. The main
# window goes to the bottom left, clear of the dialogs and the error box.
drops=$work/drops
mkdir "$drops"
head -c 3000 "$folder/sample.pkm" >"$drops/one.pkm"  # the first tactic only
printf '\0\301' >"$drops/short.pkm"
xdotool windowmove --sync "$(x_window "$main")" 20 560
wish "$(dirname "$0")/drag-source.tcl" +780+600 "$drops/one.pkm" "$drops/short.pkm" \
    >"$work/drags.txt" 2>"$work/drag-source.log" &
drag_source=$!
on_exit "kill $drag_source 2>/dev/null"
await_lines "$work/drags.txt" 2
# The control of the main window that drops land on: its lower status label, as the layout
# places it at 96 DPI.
drop_label='control Static ".*" enabled visible 8,72 '
# Drags the label of file $1 in the drag source onto the main window's lower status label and
# drops it there; waits until the source has heard the answer, and prints it ("accepted" or
# "refused").
drag_to_main() {
    local from_x from_y to_x to_y lines
    lines=$(($(wc -l <"$work/drags.txt") + 1))
    read -r from_x from_y < <(sed -n "s/^at $1 //p" "$work/drags.txt")
    read -r to_x to_y <<<"$(centre_of "$main" "$drop_label")"
    xdotool mousemove "$from_x" "$from_y" mousedown 1
    xdotool mousemove $((from_x + 8)) $((from_y + 8)) sleep 0.3 mousemove "$to_x" "$to_y" \
        sleep 0.5 mousemove $((to_x + 2)) $((to_y + 2)) sleep 0.5 mouseup 1
    await_lines "$work/drags.txt" "$lines"
    sed -n "${lines}s/^dropped $1 //p" "$work/drags.txt"
}

# With nothing up, a dropped match loads: tactic 1 captured, tactic 2 left stale.
answer=$(drag_to_main one.pkm)
[ "$answer" = accepted ] || fail "the drop of one.pkm was answered: $answer"
listing=$(await "$main" 'Button "Save as\.\.\." disabled visible 152,64 ')
expect_lines "$listing" \
    'control Static "Status: loaded" enabled visible 8,24 121x19' \
    'control Button "Save as..." enabled visible 152,16 57x25' \
    'control Static "Status: loaded" enabled visible 8,72 121x19'
screenshot "$main" main-window-dropped
# The open dialog offers the name chosen in it last, not the dropped file. While it is up a
# drop is refused and loads nothing.
keys_to "$main" Escape alt+m l
await "Open" '^control Edit "missing\.pkm" ' >/dev/null
# The dialog opens over the main window: moved aside, so that the drop lands on the window.
xdotool windowmove --sync "$(x_window "Open")" 300 20
for _ in $(seq 50); do
    [ "$(frame_of "Open")" = 300,20 ] && break
    sleep 0.1
done
[ "$(frame_of "Open")" = 300,20 ] || fail "the open dialog did not move aside"
import -window root "$shots/drop-under-open-dialog.png"
answer=$(drag_to_main short.pkm)
[ "$answer" = refused ] || fail "a drop with the open dialog up was answered: $answer"
sleep 2
[ "$(count_windows Velloquin)" = 0 ] || fail "a drop under the open dialog was loaded"
expect_lines "$(controls "$main")" 'control Button "Save as..." enabled visible 152,16 57x25'
keys_to "Open" Escape
await_gone "Open"
# A short file dropped with nothing up fails in the error box; while the box is up, the main
# window takes no input and a second drop is refused: no second box stacks on the first.
answer=$(drag_to_main short.pkm)
[ "$answer" = accepted ] || fail "the drop of short.pkm was answered: $answer"
listing=$(await "Velloquin" 'control Static "Stream read error\."')
grep -q '^window #32770 .* owner TApplication enabled$' <<<"$listing" ||
    fail "the error box is not the application window's: $listing"
await "$main" '^window TForm1 .* disabled$' >/dev/null
answer=$(drag_to_main short.pkm)
[ "$answer" = refused ] || fail "a drop with the error box up was answered: $answer"
sleep 2
[ "$(count_windows Velloquin)" = 1 ] || fail "a drop under the error box stacked a second one"
import -window root "$shots/drop-under-error-box.png"
keys_to "Velloquin" Return
await_gone "Velloquin"
await "$main" '^window TForm1 .* enabled$' >/dev/null
expect_lines "$(controls "$main")" 'control Button "Save as..." disabled visible 152,16 57x25'
kill "$drag_source"

# Collecting: two matches dragged together, then a folder of season folders, each into the
# folder chosen in the system's folder dialog; the box at the end reads the counts, the files
# are the collection's, and the two slots are as they were. Then a folder of many matches,
# cancelled with Esc in the progress window.
collect=$work/collect
mkdir -p "$collect/loose" "$collect/saves/2005-06/FA Cup" "$collect/saves/2006-07/League" \
    "$collect/Loose tactics" "$collect/Tactics" "$collect/many/2007-08 Season" \
    "$collect/Many tactics" "$collect/Empty season" "$collect/Locked"
# A season folder holding no match, and a folder no file can be created in (immutable; where the
# test may not make it so, read-only, which stops a program not run as root).
printf 'not a match\n' >"$collect/Empty season/notes.txt"
if chattr +i "$collect/Locked" 2>/dev/null; then
    on_exit "chattr -i '$collect/Locked'"
else
    chmod 0555 "$collect/Locked"
fi
cp "$folder/sample.pkm" "$collect/loose/Derby.pkm"
cp "$folder/sample.pkm" "$collect/loose/Final.pkm"
# One byte of Final's first tactic changed (the example's first block starts at offset 1541).
printf '\001' | dd of="$collect/loose/Final.pkm" bs=1 seek=1741 conv=notrunc status=none
cp "$folder/sample.pkm" "$collect/saves/2005-06/FA Cup/Derby.pkm"
cp "$collect/loose/Final.pkm" "$collect/saves/2006-07/League/Derby.pkm"
for i in $(seq 1000 1999); do
    match="$collect/many/2007-08 Season/Round $i.pkm"
    cp "$folder/sample.pkm" "$match"
    printf '%s' "$i" | dd of="$match" bs=1 seek=1741 conv=notrunc status=none
done
printf 'not a match\n' >"$collect/notes.txt"
: >"$work/drags.txt"
wish "$(dirname "$0")/drag-source.tcl" +780+600 \
    "$collect/loose/Derby.pkm|$collect/loose/Final.pkm" "$collect/saves" "$collect/many" \
    "$collect/notes.txt" "$collect/Empty season" >"$work/drags.txt" 2>"$work/drag-source.log" &
drag_source=$!
on_exit "kill $drag_source 2>/dev/null"
await_lines "$work/drags.txt" 5
slots=$(controls "$main" | sed -E '1s/ at .*//')
folder_dialog="Choose the folder for the tactics"

# Drops $1 from the drag source onto the main window and waits for the folder dialog it opens.
# Now and then Wine answers the first position of a drag and hears nothing more of it, so the
# drop never reaches the window and the drag source is left with no answer or a stale one:
# that drag is made once more, and a second failure fails the test.
drop_to_collect() {
    local answer
    for _ in 1 2; do
        answer=$(drag_to_main "$1")
        if [ "$answer" = accepted ]; then
            for _ in $(seq 50); do
                [ "$(count_windows "$folder_dialog")" = 1 ] && return 0
                sleep 0.2
            done
        fi
        echo "window-test: the drop of $1 was answered \"$answer\" and opened no folder dialog; dragging it again" >&2
        sleep 1
    done
    fail "the drop of $1 opened no folder dialog (answered: $answer)"
}

# Chooses folder $1 in the folder dialog by typing its Windows path; a screenshot as $2.
choose_folder() {
    await "$folder_dialog" >/dev/null
    screenshot "$folder_dialog" "$2"
    type_into "$folder_dialog" "$(windows_path "$1")"
    keys_to "$folder_dialog" Return
    await_gone "$folder_dialog"
}

# The error box that has just come up, once it reads $2 (a pattern): a screenshot as $1, its text
# printed, then Enter closes it. Wine 8 hands a window the X keyboard only where the window
# manager focuses it (it asks for none when the program takes the foreground), and openbox
# keeps it with the drag source after a drop: the box is activated first, as a click would.
read_error_box() {
    local listing
    listing=$(await "Velloquin" "^control Static \"$2")
    screenshot "Velloquin" "$1"
    sed -nE "/^control Static \"$2/,/\" enabled visible /p" <<<"$listing" |
        sed -E '1s/^control Static "//; $s/" enabled visible .*//'
    keys_to "Velloquin" Return
    await_gone "Velloquin"
}

# The box at the end, once its text is there: a screenshot as $1, its text printed, then OK
# pressed with Enter. The progress window has the same title but other text.
read_summary() {
    local listing
    listing=$(await "Velloquin" '^control Static "(Tactics collected|Cancelled after)')
    grep -q '^window #32770 .* owner TForm1 ' <<<"$listing" ||
        fail "the box is not a message box the main window owns: $listing"
    screenshot "Velloquin" "$1"
    sed -nE '/^control Static "(Tactics collected|Cancelled after)/,/" enabled visible /p' <<<"$listing" |
        sed -E '1s/^control Static "//; $s/" enabled visible .*//'
    keys_to "Velloquin" Return
    await_gone "Velloquin"
}

expect_summary() {
    [ "$1" = "$2" ] || fail "the box read
$1
instead of
$2"
}

# The names of the files in folder $1, one a line, sorted.
files_in() {
    find "$1" -type f -printf '%f\n' | sort
}

# A file that is neither a match nor a folder is refused while it hangs over the window.
answer=$(drag_to_main notes.txt)
[ "$answer" = refused ] || fail "the drop of notes.txt was answered: $answer"
sleep 1
[ "$(count_windows "$folder_dialog")" = 0 ] || fail "the drop of notes.txt started a collection"

# A folder without a match says so before any folder dialog.
answer=$(drag_to_main "Empty season")
[ "$answer" = accepted ] || fail "the drop of a folder was answered: $answer"
expect_summary "$(read_error_box collection-no-match 'No match')" \
    "No match (a file ending in .pkm) in $(windows_path "$collect/Empty season")."
[ "$(count_windows "$folder_dialog")" = 0 ] || fail "a drop without a match asked for a folder"

# A folder that cannot take files is refused before a match is read, and the dialog asked
# again.
drop_to_collect "Derby.pkm+Final.pkm"
choose_folder "$collect/Locked" folder-dialog-locked
expect_summary "$(read_error_box collection-folder-refused 'Cannot collect')" \
    "Cannot collect into the folder $(windows_path "$collect/Locked"): no file can be created in it; permission denied."
[ -z "$(ls -A "$collect/Locked")" ] || fail "the refused folder holds $(ls -A "$collect/Locked")"
choose_folder "$collect/Loose tactics" folder-dialog
expect_summary "$(read_summary collection-summary-two-matches)" \
    "Tactics collected into $(windows_path "$collect/Loose tactics").

2 matches read: 2 with tactics, 0 without, 0 unreadable.
4 tactics found: 3 written, 0 already in the folder, 1 repeated, 0 failed."
[ "$(files_in "$collect/Loose tactics")" = "$(printf 'Derby-1.tac\nDerby-2.tac\nFinal-1.tac')" ] ||
    fail "two matches gave $(files_in "$collect/Loose tactics" | tr '\n' ' ')"
[ "$(controls "$main" | sed -E '1s/ at .*//')" = "$slots" ] || fail "collecting changed the slots"

drop_to_collect saves
choose_folder "$collect/Tactics" folder-dialog-again
expect_summary "$(read_summary collection-summary)" \
    "Tactics collected into $(windows_path "$collect/Tactics").

2 matches read: 2 with tactics, 0 without, 0 unreadable.
4 tactics found: 3 written, 0 already in the folder, 1 repeated, 0 failed."
[ "$(files_in "$collect/Tactics")" = "$(printf 'Derby-1 (2).tac\nDerby-1.tac\nDerby-2.tac')" ] ||
    fail "the seasons gave $(files_in "$collect/Tactics" | tr '\n' ' ')"
cmp -s <(tail -c 882 "$collect/Tactics/Derby-1 (2).tac") \
    <(tail -c 882 "$collect/Loose tactics/Final-1.tac") ||
    fail "Derby-1 (2).tac does not hold the second season's tactic"

# Cancelled in the folder dialog: nothing is written.
drop_to_collect many
keys_to "$folder_dialog" Escape
await_gone "$folder_dialog"
sleep 1
[ "$(count_windows Velloquin)" = 0 ] || fail "a cancelled folder dialog went on to collect"
[ -z "$(ls -A "$collect/Many tactics")" ] || fail "a cancelled folder dialog wrote files"

# Esc in the progress window stops the run: the box counts what was done, every file written
# is whole.
drop_to_collect many
choose_folder "$collect/Many tactics" folder-dialog-many
listing=$(await "Velloquin" '^control Static "[0-9]+ of 1000 matches"')
grep -q '^window .* owner TForm1 ' <<<"$listing" ||
    fail "the progress window is not the main window's: $listing"
screenshot "Velloquin" collection-progress
keys_to "Velloquin" Escape
summary=$(read_summary collection-summary-cancelled)
written=$(find "$collect/Many tactics" -type f | wc -l)
case $summary in
"Cancelled after "*" of 1000 matches."*"found: $written written,"*) ;;
*) fail "the box after a cancel with $written files written read: $summary" ;;
esac
# Each round's first tactic is its own, the second the same in all: K matches read wrote K + 1
# files, whatever the moment of the cancel.
read_count=$(sed -n 's/^Cancelled after \([0-9]*\) of 1000 matches\.$/\1/p' <<<"$summary")
[ "$written" -eq $((read_count + 1)) ] ||
    fail "the box counts $read_count matches read, with $written files on disk"
[ "$written" -lt 1001 ] || fail "the cancelled run wrote every tactic"
# Every name is as long as every other, so every whole file is as long as every other.
[ "$(find "$collect/Many tactics" -type f -printf '%s\n' | sort -u | wc -l)" = 1 ] ||
    fail "the cancelled run left a part-written file"
[ "$(controls "$main" | sed -E '1s/ at .*//')" = "$slots" ] || fail "collecting changed the slots"
screenshot "$main" main-window-after-collecting

# About: the box shows centred in 1024 x 768, every label sized to its text in its font. The
# window manager may have it at 0,0 for a moment as it maps it; Wine then puts it back.
keys_to "$main" Escape alt+a
listing=$(await "About..." '^window TAboutBox client 298x113 at .* frame 360,315 304x138 ')
screenshot "About..." about-box
expect_lines "$listing" \
    'control Static "Mailto: " enabled visible 16,56 34x13' \
    'control Static "#ICQ: " enabled visible 176,56 31x13' \
    'control Button "OK" enabled visible 111,84 75x25'
grep -qE '^control Static "" enabled visible 16,16 70x32 ' <<<"$listing" || fail "no logo: $listing"
for label in "Velloquin\" enabled visible 96,16 " "© 2026 Haldrune, made for FM'05\" enabled visible 96,40 " \
    "hal@example.org\" enabled visible 56,56 " "5310427\" enabled visible 208,56 "; do
    grep -qF "control Static \"$label" <<<"$listing" || fail "no label $label: $listing"
done
check_about_labels "$listing" 96
# The logo as libjpeg in the program decoded it, pixel for pixel as Linux's libjpeg (through
# ImageMagick) decodes the same file: cut from the screenshot at the picture's place.
read -r client_x client_y frame_x frame_y < <(sed -nE \
    '1s/.* at (-?[0-9]+),(-?[0-9]+) frame (-?[0-9]+),(-?[0-9]+) .*/\1 \2 \3 \4/p' <<<"$listing")
convert "$shots/about-box.png" -crop "70x32+$((client_x - frame_x + 16))+$((client_y - frame_y + 16))" \
    +repage "$work/logo-shown.ppm"
convert "$(dirname "$0")/../../art/logo/logo.jpg" "$work/logo-decoded.ppm"
cmp -s "$work/logo-shown.ppm" "$work/logo-decoded.ppm" ||
    fail "the logo shown differs from the decoded picture ($work/logo-shown.ppm)"

# Esc does nothing; the mail link hands mailto:ADDRESS to the system's mail program. The
# recorded link also proves that the keys before it have been handled.
keys_to "About..." Escape
click "About..." 'control Static "hal@example\.org"'
await_lines "$mailto_log" 1
controls "About..." >/dev/null || fail "Esc closed the about box"
# Enter with Shift, Ctrl or Alt does nothing either.
keys_to "About..." shift+Return ctrl+Return alt+Return
click "About..." 'control Static "hal@example\.org"'
await_lines "$mailto_log" 2
controls "About..." >/dev/null || fail "Enter with a modifier closed the about box"
[ "$(sort -u "$mailto_log")" = "mailto:hal@example.org" ] ||
    fail "the mail program was given: $(cat "$mailto_log")"
# Enter, after a click on the link, presses OK.
keys_to "About..." Return
await_gone "About..."

# Moved and closed with its close box, the box comes back where it was left.
keys_to "$main" Escape alt+a
await "About..." >/dev/null
[ "$(frame_of "About...")" = 360,315 ] || fail "the about box moved while hidden"
xdotool windowmove --sync "$(x_window "About...")" 100 80
for _ in $(seq 50); do
    [ "$(frame_of "About...")" = 100,80 ] && break
    sleep 0.1
done
click_close_box "About..."
await_gone "About..."
keys_to "$main" Escape alt+a
await "About..." >/dev/null
[ "$(frame_of "About...")" = 100,80 ] || fail "the about box came back at $(frame_of "About...")"

# While the open dialog is up, the about box takes no input either; a cancel gives it back.
keys_to "$main" Escape alt+m l
await "Open" >/dev/null
await "About..." '^window TAboutBox .* disabled$' >/dev/null
keys_to "Open" Escape
await_gone "Open"
await "About..." '^window TAboutBox .* enabled$' >/dev/null

# Minimised from the taskbar button, the program hides its windows; restored, it shows both
# again.
"$wine" "$driver" syscommand TApplication minimize
await_gone "$main"
await_gone "About..."
"$wine" "$driver" syscommand TApplication restore
await "$main" >/dev/null
await "About..." >/dev/null

# Exit with the about box open ends the program at once, with status 0.
keys_to "$main" Escape alt+e
await_exit Exit

# The main window's close box ends the program too, with status 0.
start_program
await "$main" >/dev/null
click_close_box "$main"
await_exit "The main window's close box"

# Close on the taskbar button's menu ends it too.
start_program
await "$main" >/dev/null
"$wine" "$driver" syscommand TApplication close
await_exit "Close on the taskbar button"

# Started with a match named on its command line, as Explorer's "Open with" and a drop onto the
# program's icon start it (the name quoted, a space and letters outside ASCII in it): the window
# shows it loaded, with no dialog. A missing one is named in the error box.
opened="Copa Ñandú 2005.pkm"
cp "$folder/sample.pkm" "$work/$opened"
start_program "$(windows_path "$work/$opened")"
listing=$(await "$main" 'Status: loaded.* 8,72 ')
expect_lines "$listing" \
    'control Static "Status: loaded" enabled visible 8,24 121x19' \
    'control Button "Save as..." enabled visible 152,16 57x25' \
    'control Static "Status: loaded" enabled visible 8,72 121x19' \
    'control Button "Save as..." enabled visible 152,64 57x25'
[ "$(count_windows "Open")" = 0 ] || fail "a match named on the command line opened the dialog"
screenshot "$main" main-window-opened
keys_to "$main" Escape alt+e
await_exit "Exit after a match named on the command line"
start_program "$(windows_path "$work/Gone Ñandú.pkm")"
listing=$(await "Velloquin" 'control Static "Cannot open file .*Gone Ñandú\.pkm\."')
screenshot "Velloquin" error-box-opened
keys_to "Velloquin" Return
await_gone "Velloquin"
expect_lines "$(await "$main")" 'control Static "Status: not loaded" enabled visible 8,24 121x19'
keys_to "$main" Escape alt+e
await_exit "Exit after a missing match named on the command line"
# --version and a usage error print on the redirected output, open no window and end with 0
# and 2.
version=$("$wine" "$program" --version) || fail "--version ended with status $?"
[[ $version =~ ^velloquin\ \(Velloquin\)\ [0-9]+\.[0-9]+\.[0-9]+$ ]] ||
    fail "--version printed: $version"
status=0
usage=$("$wine" "$program" -h 2>&1 >/dev/null) || status=$?
if [ "$status" != 2 ] || [ "${usage%%$'\n'*}" != "velloquin: unknown option '-h'" ]; then
    fail "-h ended with status $status, printing: $usage"
fi
[ "$(count_windows "$main")" = 0 ] || fail "--version or -h opened the main window"

# At 120, 144 and 192 DPI (the prefix's LogPixels) the windows lay themselves out at the
# layout's pixels times DPI/96: the main window's client area within a pixel of 217 x 97 times
# the scale, the about box's labels apart and inside the panel.
set_dpi() {
    printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n"LogPixels"=dword:%08x\n' \
        "$1" >"$work/dpi.reg"
    "$wine" regedit /S "$(windows_path "$work/dpi.reg")"
}
on_exit "set_dpi 96"
# Whether $1 is within a pixel of $2 times $3/96.
near_scaled() {
    local scaled=$((($2 * $3 + 48) / 96))
    [ "$1" -ge $((scaled - 1)) ] && [ "$1" -le $((scaled + 1)) ]
}
for dpi in 120 144 192; do
    set_dpi "$dpi"
    start_program
    listing=$(await "$main")
    read -r width height < <(sed -nE '1s/^window TForm1 client ([0-9]+)x([0-9]+) .*/\1 \2/p' <<<"$listing")
    if ! { near_scaled "$width" 217 "$dpi" && near_scaled "$height" 97 "$dpi"; }; then
        fail "main window at $dpi DPI: $listing"
    fi
    screenshot "$main" "main-window-$dpi-dpi"
    check_group_frames "main-window-$dpi-dpi" "$listing"
    # A collection at this DPI: the progress window scaled as the main window is, Enter
    # presses its Cancel, and the box at the end shows.
    drop_label='control Static "Status'
    mkdir "$collect/Many tactics $dpi"
    drop_to_collect many
    choose_folder "$collect/Many tactics $dpi" "folder-dialog-$dpi-dpi"
    listing=$(await "Velloquin" '^control Static "[0-9]+ of 1000 matches"')
    read -r width height < <(sed -nE '1s/^window .* client ([0-9]+)x([0-9]+) .*/\1 \2/p' <<<"$listing")
    if ! { near_scaled "$width" 320 "$dpi" && near_scaled "$height" 95 "$dpi"; }; then
        fail "progress window at $dpi DPI: $listing"
    fi
    screenshot "Velloquin" "collection-progress-$dpi-dpi"
    keys_to "Velloquin" Return
    read_summary "collection-summary-$dpi-dpi" >/dev/null
    keys_to "$main" Escape alt+a
    listing=$(await "About...")
    read -r width height < <(sed -nE '1s/^window TAboutBox client ([0-9]+)x([0-9]+) .*/\1 \2/p' <<<"$listing")
    if ! { near_scaled "$width" 298 "$dpi" && near_scaled "$height" 113 "$dpi"; }; then
        fail "about box at $dpi DPI: $listing"
    fi
    check_about_labels "$listing" "$dpi"
    screenshot "About..." "about-box-$dpi-dpi"
    keys_to "$main" Escape alt+e
    await_exit "Exit at $dpi DPI"
done
set_dpi 96
echo "window-test: passed; screenshots in $shots"
