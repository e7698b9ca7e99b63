#!/usr/bin/env bash
# dialdeck's window, its desktop entry and its AppStream data name one another: the entry's file
# name is the AppStream id and its launchable, and on X11 the window's WM_CLASS is the entry's
# StartupWMClass, by which docks and task switchers tie the window to the entry and its icon.
# (On Wayland the window's app_id is the entry's name: demo_wayland.sh.)
# Usage: window_identity.sh DIALDECK DESKTOP_ENTRY METAINFO
set -u
source "$(dirname "$(realpath "$0")")/programs.sh"
dialdeck=$(realpath "$1")
entry=$2
metainfo=$3
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

id=$(basename "$entry" .desktop)
grep -q "<id>$id</id>" "$metainfo" || fail "the AppStream id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the AppStream data launch no $id.desktop"
wm_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
[ -n "$wm_class" ] || fail "the desktop entry has no StartupWMClass"

for tool in Xvfb xprop xdotool; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")
cd "$work" || exit 1
touch Items.itm itemindex.itm default.itm
env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$dialdeck" >out.txt 2>err.txt &
app=$!
window=
for _ in $(seq 100); do
    window=$(xdotool search --name '^Dialdeck$' 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    sleep 0.1
done
if [ -z "$window" ]; then
    fail "no Dialdeck window"
    cat err.txt
else
    # WM_CLASS(STRING) = "instance", "class": docks match StartupWMClass against either.
    got=$(xprop -id "$window" WM_CLASS)
    [ "$got" = "WM_CLASS(STRING) = \"$wm_class\", \"$wm_class\"" ] ||
        fail "the window's $got, the entry's StartupWMClass $wm_class"
fi

[ "$failures" -eq 0 ] || exit 1
echo "ok: the window, the desktop entry $id.desktop and the AppStream id agree"
