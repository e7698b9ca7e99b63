#!/usr/bin/env bash
# A manual page against the program's own --help, so that neither can change alone.
#   manual_test.sh all PAGE.1.gz PROGRAM: every line of the program's --help and of each of its
#     commands' --help is in the page (the page is made from them: a stale page, or a helper
#     that drops a command, a footer or an option, fails);
#   manual_test.sh options PAGE.1.gz PROGRAM: every option that --help names is in the page
#     (for the pages written by hand).
set -u
mode=$1 page=$2 program=$3
command -v man >/dev/null || { echo "SKIP: man (man-db) is not installed"; exit 77; }

# The page as plain text on one line, each run of blanks one space, as wide as it is long.
text=" $(MANWIDTH=4000 man -E ascii --nh --nj -l "$page" 2>/dev/null | col -bx | tr -s ' \n' '  ') "
[ ${#text} -gt 100 ] || { echo "FAIL: $page reads as no text"; exit 1; }
failures=0
missing() {
    echo "FAIL: $page lacks $1"
    failures=$((failures + 1))
}

# help TEXT: TEXT's lines, each cut into its columns (at two blanks or more).
columns() {
    sed -e 's/^Usage: //' -e 's/^ *//' -e 's/  \+/\n/g' <<<"$1" | grep -v -x -e '' -e 'Options:' -e 'Positionals:'
}

help=$("$program" --help) || { echo "FAIL: $program --help failed"; exit 1; }
if [ "$mode" = all ]; then
    helps=("$help")
    for command in $(awk '$0 == "Subcommands:" { on = 1; next } on && /^$/ { exit } on { print $1 }' <<<"$help"); do
        [ "$command" = help ] && continue  # the program's own text again
        helps+=("$("$program" "$command" --help)")
    done
    for one in "${helps[@]}"; do
        while IFS= read -r piece; do
            piece=$(tr -s ' ' <<<"$piece")
            [[ $text == *" $piece"* ]] || missing "'$piece'"
        done < <(columns "$one")
    done
else
    # The options: the words that begin with "-" in the first column of a line that does.
    for option in $(grep -E '^ +-' <<<"$help" | sed -e 's/^ *//' -e 's/  .*//' | tr ', ' '\n\n' | grep '^-'); do
        [[ $text == *" $option"[\ ,]* ]] || missing "the option $option"
    done
fi
[ "$failures" -eq 0 ] || exit 1
echo "ok: $page has what $(basename "$program") --help says"
