# bash completion for dialdeckctl. The commands, options and key names are read from the
# program's own --help, so that they follow the program.

# The first word of each line of a section ("Options:", "Subcommands:") of a help text.
_dialdeckctl_section() {
    awk -v section="$2:" '$0 == section { on = 1; next } on && /^$/ { exit } on { print $1 }' <<<"$1"
}

# The key names of a help text, from the line after "Keys...:": 0-9 as its digits, and no
# glob characters.
_dialdeckctl_keys() {
    local keys
    keys=$(awk 'on { print; exit } /^Keys/ { on = 1 }' <<<"$1")
    keys=${keys/0-9/0 1 2 3 4 5 6 7 8 9}
    echo "${keys//[*#]/}"
}

_dialdeckctl() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local program=${COMP_WORDS[0]} help top commands command= word
    COMPREPLY=()
    help=$("$program" --help 2>/dev/null) || return
    top=$help
    commands=$(_dialdeckctl_section "$help" Subcommands)
    for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
        if [[ " ${commands//$'\n'/ } " == *" $word "* ]]; then
            command=$word
            break
        fi
    done
    [ -n "$command" ] && help=$("$program" "$command" --help 2>/dev/null)

    if [[ $cur == -* ]]; then
        local options
        options=$(_dialdeckctl_section "$help" Options | tr ',' '\n')
        [ -n "$command" ] && options+=$'\n'--virtual
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi
    if [ -z "$command" ]; then
        COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        return
    fi
    # An option's value, by what its help line names: its choices ("--advance HOW:{pause,right}"),
    # a FILE, a KEY, or nothing to offer (switch --timeout SECONDS).
    local line
    if [[ $prev == --* ]] && line=$(grep -E -m1 "^ +$prev [A-Z]" <<<"$help"); then
        if [[ $line =~ :\{([^}]*)\} ]]; then
            COMPREPLY=($(compgen -W "${BASH_REMATCH[1]//,/ }" -- "$cur"))
        elif [[ $line == *" $prev FILE"* ]]; then
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        elif [[ $line == *" $prev KEY"* ]]; then
            COMPREPLY=($(compgen -W "$(_dialdeckctl_keys "$top")" -- "$cur"))
        fi
        return
    fi
    COMPREPLY=($(compgen -W "$(_dialdeckctl_keys "$help")" -- "$cur"))
}
complete -F _dialdeckctl dialdeckctl
