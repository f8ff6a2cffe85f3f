#!/usr/bin/env bash
# The program's --help and --version print on standard output and end with status 0 before any
# window: they run here with no display at all, where opening one would fail. An unknown option
# is a usage error (status 2, standard error), also with no display (-x on xcb); Qt's own
# options before it are passed over, as Qt takes them.
#
#   command-line-test.sh PROGRAM VERSION
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 PROGRAM VERSION" >&2
    exit 2
fi
program=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "command-line-test: $1" >&2
    for stream in out err; do
        [ -s "$work/$stream" ] && sed "s/^/  std$stream: /" "$work/$stream" >&2
    done
    exit 1
}

# Runs the program without a display on Qt's platform given: whether it ended with the status
# given, wrote nothing on the other stream and the line given on the stream given (on standard
# output its first line; Qt may warn on standard error before the program does).
prints() {
    local platform=$1 stream=$2 expected_status=$3 line=$4 status=0
    shift 4
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM="$platform" "$program" "$@" \
        >"$work/out" 2>"$work/err" || status=$?
    [ "$status" = "$expected_status" ] ||
        fail "velloquin $* ended with status $status, not $expected_status"
    if [ "$stream" = out ]; then
        [ ! -s "$work/err" ] || fail "velloquin $* wrote on standard error"
        [ "$(head -n 1 "$work/out")" = "$line" ] || fail "velloquin $* did not begin with \"$line\""
    else
        [ ! -s "$work/out" ] || fail "velloquin $* wrote on standard output"
        grep -qxF "$line" "$work/err" || fail "velloquin $* did not print \"$line\""
    fi
}

cases=(
    "xcb|out|0|Usage: velloquin [MATCH]...|--help"
    "xcb|out|0|velloquin (Velloquin) $version|--version"
    "xcb|out|0|velloquin (Velloquin) $version|Derby.pkm --version"
    "offscreen|err|2|velloquin: unknown option '-h'|-h"
    "offscreen|err|2|velloquin: unknown option '--open'|-reverse --open Derby.pkm"
    "offscreen|err|2|velloquin: unknown option '--open'|-style fusion --open Derby.pkm"
    "xcb|err|2|velloquin: unknown option '-x'|-x"
)
for case in "${cases[@]}"; do
    IFS='|' read -r platform stream status line arguments <<<"$case"
    # shellcheck disable=SC2086 # the arguments are words
    prints "$platform" "$stream" "$status" "$line" $arguments
done
echo "command-line-test: --help, --version and a usage error printed without a window"
