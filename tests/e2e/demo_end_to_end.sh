#!/usr/bin/env bash
# dialdeck-demo end to end, on a virtual X server with real X events. First a phone plugged in
# before the start, in P2K mode, is opened at the start: the first status lines say it is found.
# Then the virtual phone arrives as a modem, is switched to P2K mode and opened, the status lines
# say so, a key pressed in the edit box reaches the phone, keys pressed in an assignment box reach
# the phone and leave the box as it was, and File > Exit ends the program (its "Virtual phone"
# window still open) with status 0, leaving the assignment, which nobody edited, untouched.
# Usage: demo_end_to_end.sh DEMO_BINARY DATA_DIR [RUNNER...]
#   RUNNER runs a Windows build's DEMO_BINARY (wine; its programs write lines ending in CR LF).
#   There the keypad's 5 is clicked and then typed, and File > Exit is clicked.
set -u
demo=$1
data=$2
shift 2
runner=("$@")
for tool in Xvfb xdotool import convert; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
cleanup() {
    [ -n "${app:-}" ] && kill "$app" 2>/dev/null
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
cp "$data/Items.itm" "$data/default.itm" "$work/"
cp "$data/default.itm" "$work/itemindex.itm"
cd "$work" || exit 1
touch -d '2001-01-01 00:00' itemindex.itm  # a close with no edit writes nothing

display=:$((200 + $$ % 300))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
for _ in $(seq 100); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

unset QT_QPA_PLATFORM
# Starts the demo with the arguments given; what it prints goes to out.txt and err.txt.
start_demo() {
    "${runner[@]}" "$demo" "$@" >out.txt 2>err.txt &
    app=$!
}

# The first run under wine makes its prefix: a minute or more.
wait_steps=200
[ ${#runner[@]} -gt 0 ] && wait_steps=1800
# Waits up to 20 s (wine: 180 s) for a line in a file.
await() {
    for _ in $(seq "$wait_steps"); do
        tr -d '\r' <"$1" | grep -qxF -- "$2" && return 0
        kill -0 "$app" 2>/dev/null || break
        sleep 0.1
    done
    echo "FAIL: never saw '$2' in $1"
    echo "--- stdout"; cat out.txt; echo "--- stderr"; cat err.txt
    exit 1
}

# The window's geometry: the client area is 395 x 585 at the bottom, the menu bar above it
# (and a frame and title, where the system draws them, around and above).
find_window() {
    win=$(xdotool search --onlyvisible --name '^Dialdeck$' | head -n 1)
    [ -n "$win" ] || { echo "FAIL: no Dialdeck window"; exit 1; }
    eval "$(xdotool getwindowgeometry --shell "$win")"
    left=$(( (WIDTH - 395) / 2 ))
    client=$(( HEIGHT - 585 - left ))
}

# File > Exit, and the demo ends within 10 s with status 0.
exit_demo() {
    if [ ${#runner[@]} -eq 0 ]; then
        # From the keyboard: Alt+F opens "&File", E picks "&Exit".
        xdotool key alt+f
        sleep 0.5
        xdotool key e
    else
        # "File" at the left of the menu bar, "Exit" the first item of its menu. On a busy
        # machine the menu may not be open yet when "Exit" is clicked: then the click lands in the
        # window, which stays, and the menu is closed and opened again after a longer pause.
        for pause in 1 2 4; do
            xdotool mousemove --window "$win" $((left + 16)) $((client - 10)) click 1
            sleep "$pause"
            xdotool mousemove --window "$win" $((left + 30)) $((client + 12)) click 1
            for _ in $(seq 50); do
                kill -0 "$app" 2>/dev/null || break 2
                sleep 0.1
            done
            xdotool key Escape
        done
    fi
    for _ in $(seq 100); do
        kill -0 "$app" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$app" 2>/dev/null; then
        echo "FAIL: dialdeck-demo still runs 10 s after File > Exit"
        xdotool search --onlyvisible --name '.' getwindowname %@ 2>/dev/null | sed 's/^/window: /'
        exit 1
    fi
    wait "$app"
    status=$?
    app=
    [ "$status" -eq 0 ] || { echo "FAIL: dialdeck-demo ended with status $status"; cat err.txt; exit 1; }
}

# A phone in P2K mode plugged in before the start is opened at the start: the first status lines
# (one second after the start) say it is found, and nothing was switched.
start_demo --plugged p2k
await err.txt 'dialdeck-demo: status "" "Telephone phound"'
first=$(tr -d '\r' <err.txt | grep -m 1 '^dialdeck-demo: status ')
[ "$first" = 'dialdeck-demo: status "" "Telephone phound"' ] ||
    { echo "FAIL: the phone present at start was not found at the first tick: $first"; exit 1; }
road=$(tr -d '\r' <out.txt | grep '^mode \|^at ')
[ "$road" = "mode p2k" ] || { echo "FAIL: the phone present at start went:"; echo "$road"; exit 1; }
find_window
exit_demo
touch -d '2001-01-01 00:00' itemindex.itm

# With a log that holds a line already: the reports are appended after it.
echo "earlier line" >demo.log
start_demo --log demo.log
await out.txt "mode p2k"
await err.txt 'dialdeck-demo: status "" "Telephone phound"'

expected=$'mode modem\nat AT+Mode=8\nmode gone\nmode p2k'
actual=$(tr -d '\r' <out.txt | grep '^mode \|^at ')
if [ "$actual" != "$expected" ]; then
    echo "FAIL: the phone's road was:"; echo "$actual"; exit 1
fi

find_window

# The first box (One, Key: at 88, 40 in the client area, "Num1" from the file) shows its text:
# some dark pixels inside its frame, left of its arrow.
import -window "$win" shot.png
ink=$(convert shot.png -crop "40x12+$((left + 92))+$((client + 44))" -colorspace Gray \
      -threshold 50% -format '%[fx:mean]' info:)
if ! awk -v ink="$ink" 'BEGIN { exit !(ink < 0.99) }'; then
    echo "FAIL: the first box shows no text (share of light pixels: $ink)"
    exit 1
fi

if [ ${#runner[@]} -eq 0 ]; then
    # The focus is in Edit1 from the start; Num5 is assigned to the phone's 5. With Num Lock on,
    # the keypad's 5 (keycode 84) is Num5.
    xdotool key Num_Lock
    xdotool keydown 84 keyup 84
    await out.txt "key 0x05"
    grep -q '^request 41 02 00 00 08 00 09 00 ' out.txt || { echo "FAIL: no key request"; exit 1; }

    # A click into box One (Key:, "Num1", at 88, 40 in the client area) gives it the focus. Down
    # (row Do) and the keypad's 5 then go to the phone, and the box neither steps through its
    # list nor types the digit: the save at the end finds the file as it was.
    xdotool mousemove --window "$win" $((left + 88 + 20)) $((client + 40 + 10)) click 1
    sleep 0.3
    for _ in 1 2 3; do
        xdotool key Down
        xdotool keydown 84 keyup 84
    done
    for _ in $(seq 100); do
        [ "$(grep -cx 'key 0x2d' out.txt)" -ge 3 ] && [ "$(grep -cx 'key 0x05' out.txt)" -ge 4 ] &&
            break
        sleep 0.1
    done
    [ "$(grep -cx 'key 0x2d' out.txt)" -eq 3 ] && [ "$(grep -cx 'key 0x05' out.txt)" -eq 4 ] ||
        { echo "FAIL: keys typed in box One did not all reach the phone"; cat out.txt; exit 1; }
else
    # The keypad's 5: SpeedButton12 at (48, 184) in GroupBox6 at (256, 8), 30 pixels square.
    xdotool mousemove --window "$win" $((left + 256 + 48 + 15)) $((client + 8 + 184 + 15)) click 1
    await out.txt "key 0x05"
    grep -q '^request 41 02 00 00 08 00 09 00 ' out.txt || { echo "FAIL: no key request"; exit 1; }
    # Keys reach the window once the X input focus is on it, which no window manager gives it
    # here. Num5 in Edit1, as above. On a loaded machine wine may take the focus late and drop a
    # key that came first, so the focus and the key are tried again, a few times, until the key
    # arrives; a key that arrives is never pressed again.
    xdotool windowfocus --sync "$win"
    xdotool key Num_Lock
    for _ in 1 2 3 4; do
        xdotool windowfocus --sync "$win"
        sleep 0.5
        xdotool keydown 84 keyup 84
        for _ in $(seq 50); do
            [ "$(tr -d '\r' <out.txt | grep -cx 'key 0x05')" -ge 2 ] && break 2
            sleep 0.1
        done
    done
    [ "$(tr -d '\r' <out.txt | grep -cx 'key 0x05')" -eq 2 ] ||
        { echo "FAIL: Num5 typed in the window did not press the phone's 5"; cat out.txt; exit 1; }
fi
exit_demo
[ -z "$(find itemindex.itm -newermt '2002-01-01')" ] ||
    { echo "FAIL: itemindex.itm rewritten though nothing was edited"; exit 1; }
cmp -s itemindex.itm "$data/default.itm" || { echo "FAIL: the close changed itemindex.itm"; exit 1; }
[ "$(head -n 1 demo.log)" = "earlier line" ] || { echo "FAIL: the log lost its first line"; exit 1; }
for report in $'\tmodem\t[^\t]*\tPhone Switch\tinformation$' $'\tp2k\t[^\t]*\tOpen Phone\tinformation$' \
    $'\tp2k\t[^\t]*\tKey Down\tinformation$' $'\tp2k\t[^\t]*\tClose Phone\tinformation$'; do
    grep -q "$report" demo.log || { echo "FAIL: no line '$report' in the log:"; cat demo.log; exit 1; }
done
echo "ok: phone present at start opened; modem switched, phone opened, keys pressed from the edit"\
     "box and an assignment box, File > Exit ended the demo and left the file untouched; the log"\
     "holds the open, the switch, the presses and the close"
