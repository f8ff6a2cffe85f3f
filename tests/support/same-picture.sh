# shellcheck shell=bash
# Sourced by the real-window tests whose screenshots the README shows: a picture in
# docs/pictures must be what the program draws now, pixel for pixel, so that the README stays
# true. scripts/update-pictures copies the screenshots there after a change that shows.
#
#   source same-picture.sh; same_picture SCREENSHOT NAME_IN_DOCS_PICTURES

same_picture() {
    local fresh=$1 name=$2
    local kept
    kept="$(dirname "${BASH_SOURCE[0]}")/../../docs/pictures/$name"
    [ -f "$kept" ] || x11_fail "docs/pictures/$name is missing (scripts/update-pictures makes it)"
    local differing
    differing=$(compare -metric AE "$fresh" "$kept" null: 2>&1 || true)
    [ "$differing" = 0 ] ||
        x11_fail "docs/pictures/$name is not what the program draws now ($differing pixels differ, or another size); run scripts/update-pictures"
}
