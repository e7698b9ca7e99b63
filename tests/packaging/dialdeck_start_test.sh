#!/bin/sh
# dialdeck-start against a scratch install tree: bin/dialdeck is a stand-in that notes the folder
# it runs in; getent and notify-send are stand-ins too, so nothing leaves the scratch folder.
# Usage: dialdeck_start_test.sh PATH/TO/dialdeck-start
set -u
script=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0
fail() {
    echo "FAIL $1" >&2
    [ -f "$root/err" ] && sed 's/^/  stderr: /' "$root/err" >&2
    failures=$((failures + 1))
}

mkdir -p "$root/bin" "$root/share/dialdeck" "$root/tools" "$root/home" "$root/work" "$root/runtime"
cp "$script" "$root/bin/dialdeck-start"
printf 'F1\r\nF2' >"$root/share/dialdeck/Items.itm"
printf 'line0\r\nF1' >"$root/share/dialdeck/default.itm"
cat >"$root/bin/dialdeck" <<'STUB'
#!/bin/sh
pwd -P >"$STARTED"
# As dialdeck does when it cannot open its window.
# As dialdeck does when it is told to end: it saves and ends with 0.
if [ -n "${PID_FILE:-}" ]; then
    trap 'echo TERM >"$SIGNALLED"; exit 0' TERM
    trap 'echo HUP >"$SIGNALLED"; exit 0' HUP
    echo $PPID >"$PID_FILE.parent"
    echo $$ >"$PID_FILE"
    while :; do sleep 0.05; done
fi
if [ -n "${NO_WINDOW:-}" ]; then
    echo "dialdeck: cannot open its window: $NO_WINDOW" >&2
    printf 'cannot open its window: %s' "$NO_WINDOW" >"$DIALDECK_FAILURE_FILE"
    exit 1
fi
exit "${STATUS:-0}"
STUB
cat >"$root/tools/getent" <<'STUB'
#!/bin/sh
[ -n "${PASSWD_HOME:-}" ] && echo "user:x:1000:1000::$PASSWD_HOME:/bin/sh"
exit 0
STUB
cat >"$root/tools/notify-send" <<'STUB'
#!/bin/sh
printf '%s\n' "$@" >"$NOTIFIED"
STUB
chmod +x "$root/bin/dialdeck" "$root/tools/getent" "$root/tools/notify-send"

export STARTED=$root/started NOTIFIED=$root/notified
# start EXPECTED-STATUS [env assignments...] -- [arguments...]: runs dialdeck-start in $root/work.
start() {
    want=$1
    shift
    rm -f "$STARTED" "$NOTIFIED" "$root/err"
    (
        cd "$root/work" || exit 99
        vars=
        while [ "$1" != -- ]; do vars="$vars $1"; shift; done
        shift
        # shellcheck disable=SC2086
        env -u HOME -u XDG_DATA_HOME -u DISPLAY -u WAYLAND_DISPLAY PATH="$root/tools:$PATH" \
            $vars "$root/bin/dialdeck-start" "$@"
    ) 2>"$root/err"
    status=$?
    [ "$status" -eq "$want" ] || { fail "exit status $status, wanted $want"; return 1; }
}

# The default folder, under HOME; the shipped files copied, itemindex.itm from default.itm.
if start 0 HOME="$root/home" --; then
    folder=$root/home/.local/share/dialdeck
    [ "$(cat "$STARTED")" = "$(cd "$folder" && pwd -P)" ] || fail "default folder: ran in $(cat "$STARTED")"
    cmp -s "$folder/itemindex.itm" "$root/share/dialdeck/default.itm" || fail "itemindex.itm not copied"
    cmp -s "$folder/Items.itm" "$root/share/dialdeck/Items.itm" || fail "Items.itm not copied"
fi

# A file that is there already is the user's: never replaced.
printf 'mine' >"$root/home/.local/share/dialdeck/itemindex.itm"
start 0 HOME="$root/home" -- && [ "$(cat "$root/home/.local/share/dialdeck/itemindex.itm")" = mine ] ||
    fail "the user's itemindex.itm was replaced"

# XDG_DATA_HOME when it is absolute; a relative one is ignored.
start 0 HOME="$root/home" XDG_DATA_HOME="$root/xdg" -- && [ -f "$root/xdg/dialdeck/Items.itm" ] ||
    fail "XDG_DATA_HOME not used"
start 0 HOME="$root/home2" XDG_DATA_HOME=relative -- && [ -d "$root/home2/.local/share/dialdeck" ] &&
    [ ! -e "$root/work/relative" ] || fail "a relative XDG_DATA_HOME was used"

# Without HOME: the home folder of the user's account; without that either, a message and no
# folder made anywhere.
start 0 PASSWD_HOME="$root/pwhome" -- && [ -f "$root/pwhome/.local/share/dialdeck/Items.itm" ] ||
    fail "no HOME: the account's home folder was not used"
if start 1 --; then
    grep -q 'no home folder' "$root/err" || fail "no home at all: message missing"
    [ ! -e "$STARTED" ] || fail "no home at all: dialdeck was started"
fi

# A folder named with a leading '-' is a folder (made under the current one), not an option.
if start 0 HOME="$root/home" -- -odd; then
    [ "$(cat "$STARTED")" = "$(cd "$root/work/-odd" && pwd -P)" ] || fail "'-odd': ran in $(cat "$STARTED")"
fi
start 0 HOME="$root/home" -- - && [ "$(cat "$STARTED")" = "$(cd "$root/work/-" && pwd -P)" ] ||
    fail "'-' was taken as an option or the previous folder"

# --help answers and starts nothing; an unknown option and a second folder are refused.
if start 0 HOME="$root/home" -- --help; then
    [ ! -e "$STARTED" ] || fail "--help: dialdeck was started"
    [ ! -e "$root/work/--help" ] || fail "--help: a folder --help was made"
fi
start 2 HOME="$root/home" -- --frob && grep -q "unknown option '--frob'" "$root/err" ||
    fail "--frob: not refused"
start 2 HOME="$root/home" -- "$root/a" "$root/b" && grep -q "one folder at most" "$root/err" ||
    fail "two folders: not refused"
[ ! -e "$root/a" ] && [ ! -e "$root/b" ] || fail "two folders: a folder was made"
start 0 HOME="$root/home" -- -- --odd && [ -d "$root/work/--odd" ] || fail "'-- --odd': not a folder"

# A relative HOME is named as such, not as a missing one; nothing is made under it.
if start 1 HOME=relhome --; then
    grep -q 'HOME is not an absolute path (HOME=relhome)' "$root/err" || fail "relative HOME: message"
    [ ! -e "$root/work/relhome" ] || fail "relative HOME: a folder was made"
fi

# A folder that is a link to nothing: said so, the link left alone.
ln -s "$root/unmounted/phone" "$root/gonefolder"
if start 1 HOME="$root/home" -- "$root/gonefolder"; then
    grep -q "the folder $root/gonefolder is a link to $root/unmounted/phone, which does not exist" \
        "$root/err" || fail "dangling folder: message"
    [ "$(readlink "$root/gonefolder")" = "$root/unmounted/phone" ] || fail "dangling folder: link changed"
fi

# A dangling itemindex.itm link: the link stays, dialdeck does not start, and the desktop hears
# why when there is one.
mkdir -p "$root/linked"
ln -s "$root/unmounted/itemindex.itm" "$root/linked/itemindex.itm"
if start 1 HOME="$root/home" DISPLAY=:99 -- "$root/linked"; then
    [ ! -e "$STARTED" ] || fail "dangling link: dialdeck was started"
    [ "$(readlink "$root/linked/itemindex.itm")" = "$root/unmounted/itemindex.itm" ] ||
        fail "dangling link: the link was changed"
    [ "$(ls "$root/linked")" = itemindex.itm ] || fail "dangling link: files were copied beside it"
    grep -q "itemindex.itm is a link to $root/unmounted/itemindex.itm, which does not exist" \
        "$root/err" || fail "dangling link: no message on stderr"
    grep -q "which does not exist" "$NOTIFIED" 2>/dev/null || fail "dangling link: no notification"
fi

# Dialdeck's own status comes back; when it cannot open its window, its reason reaches the
# desktop as well, and no file is left behind.
start 3 HOME="$root/home" XDG_RUNTIME_DIR="$root/runtime" STATUS=3 -- || fail "dialdeck's status lost"
if start 1 HOME="$root/home" XDG_RUNTIME_DIR="$root/runtime" WAYLAND_DISPLAY=wayland-0 \
    NO_WINDOW=no-display --; then
    grep -q "^dialdeck: cannot open its window: no-display$" "$root/err" ||
        fail "no window: the reason is not on stderr"
    [ "$(tail -n 1 "$NOTIFIED" 2>/dev/null)" = "Dialdeck cannot open its window: no-display" ] ||
        fail "no window: no notification"
fi
[ -z "$(ls -A "$root/runtime")" ] || fail "files left in XDG_RUNTIME_DIR: $(ls -A "$root/runtime")"

# An ending sent to dialdeck-start alone reaches Dialdeck, and the script ends with its status.
# A background job starts with SIGINT ignored, which a script cannot trap; python3 gives the
# script SIGINT at its default, as a terminal's job has it.
signals="TERM HUP"
command -v python3 >/dev/null && signals="$signals INT"
for signal in $signals; do
    rm -f "$root/pid" "$root/pid.parent" "$root/signalled"
    (
        cd "$root/work" || exit 99
        export HOME="$root/home" XDG_RUNTIME_DIR="$root/runtime" PID_FILE="$root/pid" \
            SIGNALLED="$root/signalled" PATH="$root/tools:$PATH"
        if [ "$signal" = INT ]; then
            exec python3 -c 'import os, signal, sys
signal.signal(signal.SIGINT, signal.SIG_DFL)
os.execv(sys.argv[1], sys.argv[1:])' "$root/bin/dialdeck-start" 2>"$root/err"
        fi
        exec "$root/bin/dialdeck-start" 2>"$root/err"
    ) &
    started=$!
    for _ in $(seq 200); do [ -s "$root/pid" ] && break; sleep 0.05; done
    # The stand-in's parent is the script itself, the one the signal goes to.
    script_pid=$(cat "$root/pid.parent" 2>/dev/null)
    if [ -z "$script_pid" ] || [ ! -s "$root/pid" ]; then
        fail "SIG$signal: dialdeck-start did not start dialdeck"
        kill "$started" 2>/dev/null
        continue
    fi
    kill -"$signal" "$script_pid"
    status=0
    wait "$started" || status=$?
    wanted=TERM
    [ "$signal" = HUP ] && wanted=HUP
    [ "$(cat "$root/signalled" 2>/dev/null)" = "$wanted" ] ||
        fail "SIG$signal to dialdeck-start: dialdeck got '$(cat "$root/signalled" 2>/dev/null)', wanted $wanted"
    [ "$status" -eq 0 ] || fail "SIG$signal to dialdeck-start: status $status, wanted dialdeck's 0"
    # A stand-in left running (the fault this checks) goes before the next round.
    stray=$(cat "$root/pid")
    kill "$stray" 2>/dev/null
    for _ in $(seq 100); do kill -0 "$stray" 2>/dev/null || break; sleep 0.05; done
done

# A folder that cannot be made: a message, nothing started.
: >"$root/plainfile"
if start 1 HOME="$root/home" -- "$root/plainfile/sub"; then
    grep -q "cannot make the folder" "$root/err" || fail "unmakeable folder: no message"
fi

[ "$failures" -eq 0 ] && echo "ok: dialdeck-start"
exit $((failures > 0))
