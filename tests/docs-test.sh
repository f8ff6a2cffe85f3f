#!/usr/bin/env bash
# The commands and outputs README.md and docs/ show, held to what the program does:
#  - each ```console block runs in a scratch folder holding examples/sample.pkm: a line
#    "$ COMMAND" is run by bash (pkm2tac being the one built), and the lines after it, up to the
#    next command, are what it must print, standard output and error together;
#  - every other command they show, in a block or in running text, must name what exists: a
#    target of the Makefile, a script, or options that pkm2tac --help lists;
#  - the options pkm2tac --help lists are those its manual page and the zip's README.txt
#    describe, and no others.
#
# Usage: docs-test.sh SOURCE_DIR PKM2TAC
set -uo pipefail

source_dir=$(cd "$1" && pwd)
pkm2tac=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
documents=("$source_dir/README.md" "$source_dir"/docs/*.md)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# pkm2tac on the PATH of the console blocks, as a player has it.
mkdir "$scratch/bin"
ln -s "$pkm2tac" "$scratch/bin/pkm2tac"

# The options (-x, --xxx) in the text on standard input, one a line, sorted.
options_in() {
    grep -oE '(^|[^[:alnum:]-])--?[[:alnum:]][[:alnum:]-]*' | sed -E 's/^[^-]*//' | sort -u
}

# The options --help lists: the first column of its lines that start with one.
help_options=$("$pkm2tac" --help | grep -E '^ +-' | sed -E 's/^ +//; s/  .*//' | options_in)

# Runs one console block (its lines in $block) in a fresh folder; reports where it differs.
run_console_block() {
    local where=$1 folder
    folder=$(mktemp -d "$scratch/block.XXXXXX")
    mkdir "$folder/examples"
    cp "$source_dir/examples/sample.pkm" "$folder/examples/"
    local command='' expected='' line
    while IFS= read -r line; do
        if [[ $line == '$ '* ]]; then
            [ -n "$command" ] && check_command "$where" "$folder" "$command" "$expected"
            command=${line#'$ '}
            expected=''
        else
            expected+="$line"$'\n'
        fi
    done < <(printf '%s' "$block")
    [ -n "$command" ] && check_command "$where" "$folder" "$command" "$expected"
}

check_command() {
    local where=$1 folder=$2 command=$3 expected=$4 printed
    printed=$(cd "$folder" && PATH="$scratch/bin:$PATH" bash -c "$command" 2>&1; echo x)
    printed=${printed%x}
    if [ "$printed" != "$expected" ]; then
        fail "$where: \$ $command"
        diff <(printf '%s' "$expected") <(printf '%s' "$printed") | sed 's/^/    /'
    fi
}

# Whether a command shown outside a console block names what exists.
check_shown_command() {
    local where=$1 command=$2 word
    command=${command%%#*}
    read -r word _ <<<"$command"
    # Variables set for the command (DESTDIR=… cmake): the command is the word after them.
    while [[ $word == [A-Z_]*=* ]]; do
        read -r _ command <<<"$command"
        read -r word _ <<<"$command"
    done
    case $word in
        make)
            local target
            read -r _ target _ <<<"$command"
            target=${target:-all}
            grep -qE "^$target:" "$source_dir/Makefile" || fail "$where: no make target $target"
            ;;
        scripts/* | bench/*)
            [ -x "$source_dir/$word" ] || fail "$where: no program $word"
            ;;
        pkm2tac | build/tools/pkm2tac)
            local option
            for option in $(options_in <<<"${command#"$word"}"); do
                grep -qxF -- "$option" <<<"$help_options" ||
                    fail "$where: pkm2tac has no option $option"
            done
            ;;
        # The system's own commands.
        cmake | ctest | dir | sudo | sha256sum | certutil | git | tar | cd) ;;
        '') ;;
        *) fail "$where: a command this test does not know: $command" ;;
    esac
}

for document in "${documents[@]}"; do
    name=${document#"$source_dir"/}
    language='' block='' number=0
    while IFS= read -r line; do
        number=$((number + 1))
        if [[ $line == '```'* ]]; then
            if [ -z "$language" ]; then
                language=${line#'```'}
                language=${language:-text}
                block=''
                start=$number
            else
                if [ "$language" = console ]; then
                    run_console_block "$name:$start"
                fi
                language=''
            fi
            continue
        fi
        if [ -n "$language" ]; then
            block+="$line"$'\n'
            case $language in
                sh | bat) check_shown_command "$name:$number" "$line" ;;
            esac
            continue
        fi
    done <"$document"
    # Commands in running text: `make …`, `scripts/…`, `pkm2tac …`.
    # shellcheck disable=SC2016 # the backquotes are Markdown's
    while IFS=: read -r number span; do
        check_shown_command "$name:$number" "$span"
    done < <(grep -noE '`(make [a-z][a-z-]*[^`]*|scripts/[a-z-]+[^`]*|pkm2tac [^`]*)`' "$document" |
        tr -d '`')
done

# One usage, told in three places.
# The manual page's options are the lines that follow its .TP macros.
manual_options=$(sed -n '/^\.TP/{n;p}' "$source_dir/tools/pkm2tac.1" | sed 's/\\-/-/g' | options_in)
readme_options=$(options_in <"$source_dir/packaging/README.txt")
if [ "$manual_options" != "$help_options" ]; then
    fail "tools/pkm2tac.1 and pkm2tac --help list different options:"
    diff <(echo "$help_options") <(echo "$manual_options") | sed 's/^/    /'
fi
for option in $readme_options; do
    grep -qxF -- "$option" <<<"$help_options" ||
        fail "packaging/README.txt names $option, which pkm2tac --help does not list"
done

if [ "$failures" -gt 0 ]; then
    echo "$failures failures"
    exit 1
fi
echo "every command and output shown holds"
