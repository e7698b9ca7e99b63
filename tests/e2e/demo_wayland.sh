#!/usr/bin/env bash
# dialdeck-demo and dialdeck on a real Wayland compositor (sway, headless) through Qt's own
# Wayland platform, run by an ordinary user as on a desktop: the keypad's keys typed with wtype
# reach the phone (the main row's 5 does not); each window is known by its own app_id, dialdeck's
# the name of its desktop entry; and when the compositor dies after an edit was finished (the
# platform then ends the program at once, on its own thread, with none of the program's code
# run), the edit is on disk.
# Usage: demo_wayland.sh DEMO_BINARY DATA_DIR APP_ID (dialdeck is the program beside the demo)
set -u
source "$(dirname "$(realpath "$0")")/programs.sh"
demo=$(realpath "$1")
data=$(realpath "$2")
app_id=$3
dialdeck=$(dirname "$demo")/dialdeck
skip() {
    echo "skipped: $*"
    exit 77
}
for tool in sway swaymsg wtype setpriv; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null)
compgen -G "${plugins:-/nonexistent}/platforms/libqwayland-*.so" >/dev/null ||
    skip "Qt's Wayland platform (qt6-wayland) is not installed"

# sway refuses to run as root: the compositor and the programs run as nobody then.
as=()
if [ "$(id -u)" -eq 0 ]; then
    as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    "${as[@]}" test -x "$demo" || skip "nobody cannot run $demo"
fi

work=$(mktemp -d)
trap cleanup EXIT
chmod 755 "$work"
mkdir -m 700 "$work/runtime"
mkdir "$work/folder"
[ ${#as[@]} -eq 0 ] || chown 65534:65534 "$work/runtime" "$work/folder"
echo 'output HEADLESS-1 resolution 1024x768' >"$work/sway.conf"
chmod 644 "$work/sway.conf"
cd "$work/folder" || exit 1
failures=0
case=start
fail() {
    echo "FAIL ($case): $*"
    echo "--- stdout"; cat "$work/out.txt" 2>/dev/null
    echo "--- stderr"; cat "$work/err.txt" 2>/dev/null
    failures=$((failures + 1))
}

# The user's session: a command line's start. Each program runs as the process it is started
# as (setpriv and env replace themselves), so that its process number is the program's.
session=("${as[@]}" env -i PATH="$PATH" HOME="$work" XDG_RUNTIME_DIR="$work/runtime"
         ASAN_OPTIONS="${ASAN_OPTIONS:-}")
start_compositor() {
    find "$work/runtime" -mindepth 1 -delete  # what a killed one left
    "${session[@]}" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        sway -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
    compositor=$!
    for _ in $(seq 100); do
        socket=$(find "$work/runtime" -name 'wayland-*' -type s -printf '%f\n' 2>/dev/null | head -n 1)
        ipc=$(find "$work/runtime" -name 'sway-ipc.*.sock' -type s 2>/dev/null | head -n 1)
        [ -n "$socket" ] && [ -n "$ipc" ] && return 0
        sleep 0.1
    done
    cat "$work/sway.log"
    skip "sway does not start here"
}
in_session() {
    "${session[@]}" WAYLAND_DISPLAY="$socket" SWAYSOCK="$ipc" QT_QPA_PLATFORM=wayland "$@"
}
# Types with wtype. A key right at the start of a call is lost (the window is still taking the
# call's keymap): each call begins with a pause.
type_keys() {
    in_session wtype -s 300 "$@"
}
# The app_id of the window titled $1, empty while there is none.
app_id_of() {
    in_session swaymsg -t get_tree 2>/dev/null |
        jq -r --arg title "$1" '.. | objects | select(.name? == $title) | .app_id // empty' |
        head -n 1
}
# Starts a program ($@) in the folder, its output to out.txt and err.txt, and waits for its
# Dialdeck window; focuses it.
start_program() {
    rm -f ./*.itm
    cp "$data/Items.itm" "$data/default.itm" .
    cp "$data/default.itm" itemindex.itm
    [ ${#as[@]} -eq 0 ] || chown 65534:65534 ./*.itm
    "${session[@]}" WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland "$@" \
        >"$work/out.txt" 2>"$work/err.txt" &
    app=$!
    for _ in $(seq 200); do
        [ -n "$(app_id_of Dialdeck)" ] && break
        kill -0 "$app" 2>/dev/null || break
        sleep 0.1
    done
    [ -n "$(app_id_of Dialdeck)" ] || { fail "no Dialdeck window"; return 1; }
    in_session swaymsg '[title="^Dialdeck$"] focus' >/dev/null
    sleep 0.5
}
start_compositor
command -v jq >/dev/null || skip "jq is not installed"

case="dialdeck-demo keys"
start_program "$demo" --plugged p2k && {
    [ "$(app_id_of Dialdeck)" = dialdeck-demo ] || fail "app_id '$(app_id_of Dialdeck)'"
    # Num5, Num1 and Num0 are assigned; the main row's 5 and KP_Multiply are not.
    type_keys -k KP_5 -s 300 -k KP_1 -s 300 -k 5 -s 300 -k KP_Multiply -s 300 -k KP_0 -s 500
    sleep 0.5
    keys=$(grep '^key ' "$work/out.txt" | paste -sd ' ')
    [ "$keys" = "key 0x05 key 0x01 key 0x00" ] || fail "the phone got '$keys'"

    # Tab from Edit1 to the first box, F7 over its text, Tab: a finished edit. Then the
    # compositor dies.
    case="dialdeck-demo, compositor killed after an edit"
    # wtype's keyboard is the seat's only one: when wtype ends, the window loses the keyboard,
    # as if the user had gone to another window, which finishes the edit. It lives on here
    # until the compositor dies: F7 is typed by 1.5 s, Tab at about 4.5 s.
    "${session[@]}" WAYLAND_DISPLAY="$socket" wtype -s 300 -k Tab -s 300 -M ctrl -k a -m ctrl \
        -s 300 F7 -s 3000 -k Tab -s 20000 &
    typist=$!
    sleep 3
    sed -n 2p itemindex.itm | grep -qx $'Num1\r' || fail "saved while typing: '$(sed -n 2p itemindex.itm)'"
    sleep 3
    kill -9 "$compositor"
    wait "$compositor" 2>/dev/null
    compositor=
    kill "$typist" 2>/dev/null
    wait "$typist" 2>/dev/null
    ended
    status=$?
    [ "$status" -eq 1 ] || fail "status $status, not Qt's 1"
    grep -q 'The Wayland connection broke' "$work/err.txt" || fail "no word of the broken connection"
    sed -n 2p itemindex.itm | grep -qx $'F7\r' || fail "line 1 is '$(sed -n 2p itemindex.itm)'"
    cmp -s <(sed 2d itemindex.itm) <(sed 2d "$data/default.itm") || fail "other lines changed"
}

case="dialdeck's window"
if [ -x "$dialdeck" ]; then
    [ -n "${compositor:-}" ] || start_compositor
    start_program "$dialdeck" && {
        id=$(app_id_of Dialdeck)
        [ "$id" = "$app_id" ] || fail "app_id '$id', not the desktop entry's $app_id"
        kill -s TERM "$app"
        ended
    }
fi

[ "$failures" -eq 0 ] || exit 1
echo "ok: on Wayland the keypad reached the phone, each window had its app_id, and the edit outlived the compositor"
