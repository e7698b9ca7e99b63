# fish completion for dialdeckctl. The commands and key names are read from the program's own
# --help, so that they follow the program.

# The first word of each line of a section ("Subcommands:") of dialdeckctl's help, or of a
# command's help when one is given.
function __dialdeckctl_section -a section command
    set -l help (dialdeckctl $command --help 2>/dev/null)
    printf '%s\n' $help | awk -v s="$section:" '$0 == s { on = 1; next } on && /^$/ { exit } on { print $1 }'
end

# The command on the command line so far, if any.
function __dialdeckctl_command
    set -l commands (__dialdeckctl_section Subcommands)
    for word in (commandline -opc)[2..-1]
        contains -- $word $commands; and echo $word; and return
    end
end

# The key names from the line after "Keys...:" of a command's help, or of the program's help
# when no command is given.
function __dialdeckctl_keys_of -a command
    set -l help (dialdeckctl $command --help 2>/dev/null)
    printf '%s\n' $help | awk 'on { print; exit } /^Keys/ { on = 1 }' | string split ' ' |
        string replace 0-9 '0 1 2 3 4 5 6 7 8 9' | string split ' ' | string match -rv '^[*#]?$'
end

# The key names of the command on the command line.
function __dialdeckctl_keys
    set -l command (__dialdeckctl_command)
    test -n "$command"; or return
    __dialdeckctl_keys_of $command
end

complete -c dialdeckctl -f
complete -c dialdeckctl -n 'test -z "$(__dialdeckctl_command)"' -a '(__dialdeckctl_section Subcommands)'
complete -c dialdeckctl -n 'test -n "$(__dialdeckctl_command)"' -a '(__dialdeckctl_keys)'
complete -c dialdeckctl -l virtual -d 'work a virtual phone instead of the USB bus'
complete -c dialdeckctl -l version -d 'print the version and exit'
complete -c dialdeckctl -s h -l help -d 'print the help and exit'
complete -c dialdeckctl -n '__fish_seen_subcommand_from switch' -l timeout -x -d 'how long to wait, in seconds'
complete -c dialdeckctl -n '__fish_seen_subcommand_from type' -l pause -x -d "the phone's multi-tap pause, in ms"
complete -c dialdeckctl -n '__fish_seen_subcommand_from type' -l advance -x -a 'pause right' -d 'between two letters on one key'
complete -c dialdeckctl -n '__fish_seen_subcommand_from type' -l case-key -x -a '(__dialdeckctl_keys_of)' -d 'the key that switches case'
complete -c dialdeckctl -n '__fish_seen_subcommand_from type' -l layout -r -F -d 'the layout table'
complete -c dialdeckctl -n '__fish_seen_subcommand_from type' -l dry-run -d 'print the presses, press nothing'
