#!/bin/sh
# What help2man reads as dialdeckctl's --help: the program's own text, then each command's
# usage, options and footer, so that the manual page follows every command the program has.
#   dialdeckctl-help.sh DIALDECKCTL --help|--version
program=$1
shift
[ "${1:-}" = --help ] || exec "$program" "$@"
top=$("$program" --help) || exit
printf '%s\n' "$top"
for command in $(printf '%s\n' "$top" |
    awk '$0 == "Subcommands:" { on = 1; next } on && /^$/ { exit } on { print $1 }'); do
    [ "$command" = help ] && continue
    # The command's own text without its first line (said above), its -h line, and the lines of
    # its footer that the program's text has already (the keys): its usage, positionals,
    # options and what its footer adds.
    "$program" "$command" --help |
        TOP=$top awk -v name="$command" '
            BEGIN { n = split(ENVIRON["TOP"], lines, "\n"); for (i = 1; i <= n; i++) said[lines[i]] = 1 }
            NR == 1 { next }
            /^Usage: / { printf "\nThe %s command:\n  %s\n", name, substr($0, 8); next }
            /^(Positionals|Options):$/ { on = 1; next }
            on && /^$/ { on = 0; footer = 1; next }
            on && /^          / { print; next }  # the description under a long option
            on && !/^  -h,--help/ { printf "\n%s\n", $0; next }
            footer && !($0 in said) { if (!started) printf "\n"; started = 1; print }'
done
