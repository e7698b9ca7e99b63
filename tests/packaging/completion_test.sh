#!/usr/bin/env bash
# dialdeckctl's bash completion against the built dialdeckctl: it reads the commands, options and
# key names from the program's --help, so a change of that text must not leave it empty.
# Usage: completion_test.sh COMPLETION_SCRIPT DIALDECKCTL
set -u
source "$1"
PATH=$(dirname "$2"):$PATH
failures=0
# expect WANTED WORD...: completing the last WORD offers at least the WANTED words.
expect() {
    local wanted=$1 word
    shift
    COMP_WORDS=(dialdeckctl "$@")
    COMP_CWORD=$#
    _dialdeckctl
    for word in $wanted; do
        if [[ " ${COMPREPLY[*]} " != *" $word "* ]]; then
            echo "FAIL: dialdeckctl $* <TAB> offers '${COMPREPLY[*]}', without $word"
            failures=$((failures + 1))
        fi
    done
}
expect "list switch press" ""
expect "switch" sw
expect "--help --version --virtual" --
expect "--timeout --virtual" switch --
expect "0 9 star hash soft-left menu green center" press ""
expect "star soft-left soft-right" --virtual press 1 s
# An option's value: its choices, a key, a file.
expect "pause right" type --advance ""
expect "star soft-left soft-right" type --case-key s
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
touch "$folder/my-layout.txt"
expect "$folder/my-layout.txt" type --layout "$folder/my"
COMP_WORDS=(dialdeckctl switch --timeout "")
COMP_CWORD=3
_dialdeckctl
[ ${#COMPREPLY[@]} -eq 0 ] || { echo "FAIL: --timeout's value offers '${COMPREPLY[*]}'"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] || exit 1
echo "ok: the completion offers the commands, options, their values and keys"
