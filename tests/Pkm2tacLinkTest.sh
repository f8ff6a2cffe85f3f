#!/usr/bin/env bash
# pkm2tac.exe --force over a tactic file that is a symbolic link: the link is replaced and its
# target stays as it was. Wine shows a link of the Linux side to a Windows program as a plain
# file and follows it, whatever the flags, so the link is made here, on the Linux side: a link
# to a file in another folder, to a file beside it, and a dangling one.
#
# Usage: tests/Pkm2tacLinkTest.sh PKM2TAC_EXE SAMPLE_PKM   (WINEPREFIX and VELLOQUIN_WINE, the
# Wine loader, as scripts/run-windows-tests sets them)
set -euo pipefail

exe=$(realpath "$1")
sample=$(realpath "$2")
wine=${VELLOQUIN_WINE:-/usr/lib/wine/wine64}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() {
    echo "Pkm2tacLinkTest: $*" >&2
    failed=1
}

for target in elsewhere/keep.tac keep.tac elsewhere/missing.tac; do
    folder=$scratch/case
    rm -rf "$folder"
    mkdir -p "$folder/elsewhere"
    cp "$sample" "$folder/m.pkm"
    printf 'keep' >"$folder/elsewhere/keep.tac"
    printf 'keep' >"$folder/keep.tac"
    ln -s "$target" "$folder/a.tac"
    if ! out=$(cd "$folder" && WINEDEBUG=-all "$wine" "$exe" -f -q -t 1 -o a m.pkm 2>&1); then
        fail "$target: pkm2tac.exe failed: $out"
        continue
    fi
    [ ! -L "$folder/a.tac" ] || fail "$target: a.tac is still a link"
    [ "$(head -c 2 "$folder/a.tac" | od -An -tx1 | tr -d ' ')" = 0201 ] ||
        fail "$target: a.tac is no tactic file"
    for kept in elsewhere/keep.tac keep.tac; do
        [ "$(cat "$folder/$kept" 2>/dev/null)" = keep ] || fail "$target: $kept was not kept"
    done
    left=$(cd "$folder" && find . -type f -o -type l | sort | tr '\n' ' ')
    [ "$left" = "./a.tac ./elsewhere/keep.tac ./keep.tac ./m.pkm " ] ||
        fail "$target: the folder holds $left"
done
exit "$failed"
