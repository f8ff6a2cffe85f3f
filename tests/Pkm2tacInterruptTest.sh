#!/usr/bin/env bash
# pkm2tac ended by a signal in the middle of a collection, standard output to a file: the log
# names every file written and nothing else, each line whole, the last line of standard error
# says the run was interrupted, and the exit status is 130, for Ctrl+C and kill alike.
#
# Usage: tests/Pkm2tacInterruptTest.sh PKM2TAC SAMPLE_PKM
set -euo pipefail

pkm2tac=$(realpath "$1")
sample=$(realpath "$2")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() {
    echo "Pkm2tacInterruptTest: $*" >&2
    failed=1
}

mkdir -p "$scratch/saves"
for i in $(seq 1 150); do
    cp "$sample" "$scratch/saves/match $i.pkm"
done

for signal in INT TERM; do
    rm -rf "$scratch/out" && mkdir "$scratch/out"
    (cd "$scratch" && exec "$pkm2tac" -d out saves >log 2>err) &
    pid=$!
    for _ in $(seq 1 500); do
        [ "$(wc -l <"$scratch/log")" -ge 5 ] && break
        sleep 0.01
    done
    kill -"$signal" "$pid"
    status=0
    wait "$pid" || status=$?
    [ "$status" = 130 ] || fail "$signal: exit status $status"
    tail -n 1 "$scratch/err" | grep -q '^pkm2tac: interrupted after [0-9]* of 150 matches\.$' ||
        fail "$signal: the last line is $(tail -n 1 "$scratch/err")"
    [ -z "$(tail -c 1 "$scratch/log")" ] || fail "$signal: the log ends inside a line"
    logged=$(sed -n 's|^.* -> out/\(.*\.tac\) (tactic name .*)$|\1|p' "$scratch/log" | sort)
    [ "$(wc -l <"$scratch/log")" = "$(printf '%s\n' "$logged" | grep -c .)" ] ||
        fail "$signal: a line of the log names no file written"
    on_disk=$(find "$scratch/out" -mindepth 1 -printf '%f\n' | sort)
    [ "$logged" = "$on_disk" ] || fail "$signal: the log names $(printf '%s\n' "$logged" | wc -l) files, the folder holds $(printf '%s\n' "$on_disk" | wc -l)"
    written=$(printf '%s' "$on_disk" | grep -c . || true)
    if [ "$written" = 0 ] || [ "$written" = 300 ]; then
        fail "$signal: the run was not cut in the middle"
    fi
done
exit "$failed"
