#!/usr/bin/env bash
# pkm2tac.exe's progress line as a user sees it in a console: Wine gives a program started on a
# terminal a console drawn on that terminal, so pkm2tac.exe runs in a tmux pane of its own and
# the pane is read back while it works. A long run is made of large sparse matches (no disk
# space, a few seconds of reading under Wine, and never less than the second the program waits
# before it shows the line, however fast a warm Wine reads). Checks that the progress line appears during the
# run and that, at the end, the pane shows the listing and the summary and nothing of it.
#
# Usage: tests/Pkm2tacConsoleTest.sh PKM2TAC_EXE   (WINEPREFIX and VELLOQUIN_WINE, the Wine
# loader, as scripts/run-windows-tests sets them)
set -euo pipefail

exe=$(realpath "$1")
wine=${VELLOQUIN_WINE:-/usr/lib/wine/wine64}
scratch=$(mktemp -d)
socket=$scratch/tmux
cleanup() {
    tmux -S "$socket" kill-server 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
    echo "Pkm2tacConsoleTest: $*" >&2
    exit 1
}

matches=()
expected=""
for i in 1 2 3 4 5 6; do
    truncate -s 2G "$scratch/big$i.pkm"
    matches+=("big$i.pkm")
    expected+="big$i.pkm: no tactic found"$'\n'
done
expected+="pkm2tac: 6 matches: 0 with tactics, 6 without, 0 unreadable; 0 tactics found."

# The pane stays open after the run, so that its last screen can be read.
tmux -S "$socket" new-session -d -x 100 -y 20 -c "$scratch" \
    "WINEDEBUG=-all '$wine' '$exe' --list ${matches[*]}; echo END; sleep 120"

pane() { tmux -S "$socket" capture-pane -p | sed -e 's/ *$//' -e '/^$/d'; }

progress_seen=""
for _ in $(seq 1800); do
    screen=$(pane)
    if grep -q '^pkm2tac: [0-9] of 6 matches done, reading big[0-9].pkm$' <<<"$screen"; then
        progress_seen=yes
    fi
    grep -qx END <<<"$screen" && break
    sleep 0.1
done
grep -qx END <<<"$screen" || fail "pkm2tac.exe did not end within three minutes; the pane shows:
$screen"
[ -n "$progress_seen" ] || fail "no progress line was seen; the pane shows:
$screen"
[ "$(sed '$d' <<<"$screen")" = "$expected" ] || fail "the pane shows at the end:
$screen"
echo "Pkm2tacConsoleTest: the progress line appeared and was cleared"
