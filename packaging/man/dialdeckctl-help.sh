#!/bin/sh
# What help2man reads as dialdeckctl's --help: the program's own text, then each command's
# usage and options, so that the manual page follows every command the program has.
#   dialdeckctl-help.sh DIALDECKCTL --help|--version
program=$1
shift
[ "${1:-}" = --help ] || exec "$program" "$@"
"$program" --help || exit
for command in $("$program" --help |
    awk '$0 == "Subcommands:" { on = 1; next } on && /^$/ { exit } on { print $1 }'); do
    [ "$command" = help ] && continue
    # The command's own text without its first line (said above) and its footer (the same
    # as the program's): its usage, positionals and options.
    "$program" "$command" --help |
        awk -v name="$command" '
            NR == 1 { next }
            /^Usage: / { printf "\nThe %s command:\n  %s\n", name, substr($0, 8); next }
            /^(Positionals|Options):$/ { on = 1; next }
            on && /^$/ { on = 0; next }
            on && !/^  -h,--help/ { printf "\n%s\n", $0 }'
done
