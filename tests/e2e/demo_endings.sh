#!/usr/bin/env bash
# dialdeck-demo's endings other than File > Exit, on a virtual X server with real X events: an
# edit made in the first box is saved when the demo gets SIGTERM, SIGINT or SIGHUP and when the
# X server goes away (status 0), and an edit finished by leaving the box is on disk when SIGKILL
# ends it; with "itemindex.itm" read-only the signal ends it with status 1 and a line on
# standard error, the file byte for byte as it was.
# Usage: demo_endings.sh DEMO_BINARY DATA_DIR
set -u
source "$(dirname "$(realpath "$0")")/programs.sh"
demo=$(realpath "$1")
data=$(realpath "$2")
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
trap cleanup EXIT
cd "$work" || exit 1
failures=0
fail() {
    echo "FAIL ($case): $*"
    echo "--- stderr"; cat err.txt
    failures=$((failures + 1))
}

display=:$((500 + $$ % 300))
start_x() {
    Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    export DISPLAY=$display
    for _ in $(seq 100); do xdotool getmouselocation >/dev/null 2>&1 && return; sleep 0.1; done
}

# Starts the demo in a fresh folder, its standard output to $1 (out.txt by default), and
# types F7 over the first box's text (Num1). It starts as from a terminal, SIGINT not ignored (a
# script's background job ignores it, and so does the demo then), or through $launcher.
start_and_edit() {
    rm -f ./*.itm out.txt err.txt
    cp "$data/Items.itm" "$data/default.itm" .
    cp "$data/default.itm" itemindex.itm
    unset QT_QPA_PLATFORM
    ${launcher:-env --default-signal=INT} "$demo" >"${1:-out.txt}" 2>err.txt &
    app=$!
    win=
    for _ in $(seq 200); do
        win=$(xdotool search --onlyvisible --name '^Dialdeck$' 2>/dev/null | head -n 1)
        [ -n "$win" ] && break
        sleep 0.1
    done
    [ -n "$win" ] || { fail "no Dialdeck window"; return 1; }
    eval "$(xdotool getwindowgeometry --shell "$win")"
    left=$(( (WIDTH - 395) / 2 ))
    client=$(( HEIGHT - 585 - left ))
    sleep 0.5
    xdotool mousemove --window "$win" $((left + 88 + 20)) $((client + 40 + 10)) click 1
    sleep 0.3
    xdotool key ctrl+a
    xdotool type --delay 50 F7
    sleep 0.5
}

# The demo has ended with status $1.
ends_with() {
    ended
    local status=$?
    [ "$status" -eq "$1" ] || fail "status $status"
}

# The edit is on disk (F7 on line 1); with "alone", every other line as it was.
edit_on_disk() {
    sed -n 2p itemindex.itm | grep -qx $'F7\r' || fail "line 1 is '$(sed -n 2p itemindex.itm)'"
    [ "${1:-}" = alone ] || return 0
    cmp -s <(sed 2d itemindex.itm) <(sed 2d "$data/default.itm") || fail "other lines changed"
}

start_x
for signal in TERM INT HUP; do
    case=SIG$signal
    start_and_edit || continue
    kill -s "$signal" "$app"
    ends_with 0
    edit_on_disk alone
done

# Under nohup SIGHUP does not end it; SIGTERM still does, and saves.
case="SIGHUP under nohup"
launcher=nohup start_and_edit && {
    kill -s HUP "$app"
    sleep 1
    kill -0 "$app" 2>/dev/null || fail "SIGHUP ended it"
    kill -s TERM "$app"
    ends_with 0
    edit_on_disk
}

# An ending that runs none of the demo's code: the edit finished (Tab leaves the box) is on disk
# already.
case="SIGKILL after Tab"
start_and_edit && {
    xdotool key Tab
    sleep 0.5
    kill -s KILL "$app"
    ends_with 137
    edit_on_disk alone
}

case="SIGTERM, read-only file"
start_and_edit && {
    chmod 444 itemindex.itm
    kill -s TERM "$app"
    ends_with 1
    cmp -s itemindex.itm "$data/default.itm" || fail "the file changed"
    grep -q '^dialdeck-demo: SIGTERM: the assignment is not saved, the file is left as it was: Cannot create file ".*/itemindex.itm"\. The file is read-only\.$' err.txt ||
        fail "no reason on standard error"
}

# The keypad's 5 (SpeedButton12 at 48, 184 in GroupBox6 at 256, 8), clicked $1 times: each
# click prints what the phone receives.
click_five() {
    xdotool mousemove --window "$win" $((left + 256 + 48 + 15)) $((client + 8 + 184 + 15)) \
        click --repeat "$1" --delay 5 1
}

# Its reader gone (| head -c1) or stalled (a reader that never reads, as a paused | less): the
# clicks print on, the window neither ends nor waits, and the signal still saves.
rm -f pipe && mkfifo pipe
for reader in gone stalled; do
    case="reader $reader"
    if [ "$reader" = gone ]; then
        head -c1 <pipe >/dev/null &
    else
        sleep 600 <pipe &
    fi
    reader_pid=$!
    start_and_edit pipe || continue
    sleep 1  # the phone's arrival has printed (and ended head)
    click_five 1500
    sleep 1
    kill -0 "$app" 2>/dev/null || fail "the demo ended"
    kill -s TERM "$app"
    ends_with 0
    edit_on_disk
    kill "$reader_pid" 2>/dev/null
    wait "$reader_pid" 2>/dev/null
done

case="X server gone"
start_and_edit && {
    kill "$xvfb"
    wait "$xvfb" 2>/dev/null
    xvfb=
    ends_with 0
    edit_on_disk alone
}

[ "$failures" -eq 0 ] || exit 1
echo "ok: SIGTERM, SIGINT, SIGHUP and a lost X server saved the edit, nohup kept SIGHUP off, SIGKILL found the finished one saved; a failed save left the file"
