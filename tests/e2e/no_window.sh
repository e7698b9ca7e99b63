#!/usr/bin/env bash
# dialdeck where no window can open: --version and --help answer without a display; without a
# display, and in a Wayland session whose Qt has no Wayland platform (and no X display), the
# program says why on standard error and in DIALDECK_FAILURE_FILE and ends with status 1, not
# with Qt's abort (134).
# Usage: no_window.sh DIALDECK DIALDECK_DEMO VERSION
set -u
source "$(dirname "$(realpath "$0")")/programs.sh"
dialdeck=$(realpath "$1")
demo=$(realpath "$2")
version=$3
work=$(mktemp -d)
trap cleanup EXIT
cd "$work" || exit 1
touch Items.itm itemindex.itm default.itm
failures=0
fail() {
    echo "FAIL ($case): $*"
    echo "--- stderr"; cat err.txt
    failures=$((failures + 1))
}
# Runs $@ with no display but what is given, in a clean environment; its status in $status.
run() {
    rm -f failure.txt
    env -i PATH="$PATH" HOME="$work" ASAN_OPTIONS="${ASAN_OPTIONS:-}" \
        DIALDECK_FAILURE_FILE="$work/failure.txt" "$@" >out.txt 2>err.txt
    status=$?
}

case="--version"
run "$dialdeck" --version
[ "$status" -eq 0 ] && [ "$(cat out.txt)" = "dialdeck $version" ] || fail "status $status, '$(cat out.txt)'"
case="--help"
run "$dialdeck" --help
[ "$status" -eq 0 ] && grep -q -- '--version' out.txt || fail "status $status"

for program in "$dialdeck" "$demo"; do
    name=$(basename "$program")
    case="$name, no display"
    run "$program"
    [ "$status" -eq 1 ] || fail "status $status"
    grep -q "^$name: cannot open its window: there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set)" err.txt ||
        fail "no reason on stderr"
    grep -q "^cannot open its window: there is no display" failure.txt 2>/dev/null ||
        fail "no reason in DIALDECK_FAILURE_FILE"
done

# Qt without its Wayland platform: the program beside a qt.conf whose plugins are X11's alone.
plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null)
if [ -e "$plugins/platforms/libqxcb.so" ]; then
    case="Wayland without qt6-wayland"
    mkdir -p bin plugins/platforms
    ln -s "$plugins/platforms/libqxcb.so" plugins/platforms/
    cp "$dialdeck" bin/
    printf '[Paths]\nPlugins=%s/plugins\n' "$work" >bin/qt.conf
    mkdir -m 700 runtime
    run XDG_RUNTIME_DIR="$work/runtime" WAYLAND_DISPLAY=wayland-0 XDG_SESSION_TYPE=wayland \
        bin/dialdeck
    [ "$status" -eq 1 ] || fail "status $status"
    grep -q '^dialdeck: cannot open its window: no display could be opened (WAYLAND_DISPLAY=wayland-0, DISPLAY is not set); Qt says: Could not find the Qt platform plugin "wayland"' err.txt ||
        fail "no reason on stderr"
    grep -q "install Qt's Wayland platform (qt6-wayland)\.$" failure.txt 2>/dev/null ||
        fail "no advice in DIALDECK_FAILURE_FILE: $(cat failure.txt 2>/dev/null)"
fi

[ "$failures" -eq 0 ] || exit 1
echo "ok: without a window the programs said why and ended with 1; --version and --help answered"
