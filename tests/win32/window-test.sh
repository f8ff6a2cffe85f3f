#!/usr/bin/env bash
# The Win32 desktop program as a user drives it, under Wine on a private Xvfb with a window
# manager: Match > Load of the example match typed into the open dialog, Save as... of tactic 2
# typed into the save dialog and compared byte for byte with pkm2tac's file, a missing match
# and its error box, the about box (Esc, Shift+Enter and Ctrl+Enter do nothing, Enter and the
# close box hide it, it comes back where it was left, its mail link), Exit with the about box
# open, and the close box of the main window. Screenshots of every window land in
# BUILD_DIR/screenshots.
#
#   window-test.sh BUILD_DIR VELLOQUIN_EXE WINDOW_DRIVER_EXE PKM2TAC_EXE
set -euo pipefail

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
rm -rf "$work"
mkdir -p "$work" "$shots"

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
export WINEPREFIX=$build/wineprefix-window WINEDEBUG=-all LC_ALL=C.UTF-8
unset WINEDLLOVERRIDES

fail() {
    echo "window-test: $*" >&2
    exit 1
}

# The Windows name of a file here: Wine's Z: drive is the root of the file system.
windows_path() {
    local path=$1
    echo "Z:${path//\//\\}"
}

pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    "$wineserver" -k 2>/dev/null || true
}
trap cleanup EXIT

# An X server of our own on the first free display from :60 to :69. Xvfb writes the display
# number to the given descriptor once it accepts clients.
start_xvfb() {
    local display
    for display in $(seq 60 69); do
        [ -e "/tmp/.X$display-lock" ] && continue
        Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp -displayfd 3 \
            3>"$work/xvfb-display" 2>"$work/xvfb.log" &
        local pid=$!
        for _ in $(seq 100); do
            if [ -s "$work/xvfb-display" ]; then
                pids+=("$pid")
                export DISPLAY=":$display"
                return 0
            fi
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.05
        done
        kill "$pid" 2>/dev/null || true
    done
    fail "no free X display between :60 and :69"
}

start_xvfb
# Without a window manager Wine waits about 2 s on every window it hides.
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=("$!")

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

# Waits up to 20 s until `controls TITLE` holds the line pattern $2 (grep -E), or until the
# window is there at all when $2 is empty; prints the listing.
await() {
    local title=$1 pattern=${2:-.}
    local listing
    for _ in $(seq 100); do
        if listing=$(controls "$title") && grep -qE -- "$pattern" <<<"$listing"; then
            echo "$listing"
            return 0
        fi
        sleep 0.2
    done
    echo "$listing" >&2
    fail "window \"$title\" never showed /$pattern/"
}

# Waits up to 20 s until no visible window is titled $1.
await_gone() {
    for _ in $(seq 100); do
        controls "$1" >/dev/null || return 0
        sleep 0.2
    done
    fail "window \"$1\" is still showing"
}

# The X window that Wine made for the top-level window titled $1.
x_window() {
    xdotool search --onlyvisible --name "^$(sed 's/[.[\*^$]/\\&/g' <<<"$1")\$" | head -n 1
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

# A left click at the centre of the control whose listing line matches $2 in window $1.
click() {
    local line point
    line=$(controls "$1" | grep -E -m 1 -- "$2") || fail "no control /$2/ in \"$1\""
    point=$(sed -E 's/.* centre (-?[0-9]+),(-?[0-9]+)$/\1 \2/' <<<"$line")
    xdotool windowactivate --sync "$(x_window "$1")"
    # shellcheck disable=SC2086
    xdotool mousemove --sync $point click 1
}

screenshot() {
    import -window "$(x_window "$1")" "$shots/$2.png"
}

echo "window-test: X display $DISPLAY, Wine prefix $WINEPREFIX"
started=$(date +%s%N)
(cd "$work" && exec "$wine" "$program") &
pid=$!
pids+=("$pid")
main="Velloquin by Haldrune"
listing=$(await "$main")
shown=$(date +%s%N)
echo "window-test: start to main window $(((shown - started) / 1000000)) ms"
echo "$listing"
screenshot "$main" main-window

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
grep -q '^window TForm1 client 217x97 ' <<<"$listing" || fail "main window's client area: $listing"
expect_lines "$listing" \
    'control Button "Tactic #1" enabled visible 0,0 217x49' \
    'control Static "Status: not loaded" enabled visible 8,24 121x19' \
    'control Button "Save as..." disabled visible 152,16 57x25' \
    'control Button "Tactic #2" enabled visible 0,48 217x49' \
    'control Static "Status: not loaded" enabled visible 8,72 121x19' \
    'control Button "Save as..." disabled visible 152,64 57x25'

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
