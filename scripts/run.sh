#!/usr/bin/env bash
# Installs what is missing, builds Dialdeck and starts it in ./run, a working folder holding the
# shipped Items.itm and default.itm and an itemindex.itm copied from default.itm, each put there
# only when the folder has none. Without a display, the window runs on a virtual X server for a
# few seconds and a screenshot of it is written to run/dialdeck.png.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

program=${DIALDECK_PROGRAM:-dialdeck-demo}

scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target "$program"

mkdir -p run
# Files already there are the user's (an edited Items.itm too) and stay as they are.
[ -e run/Items.itm ] || cp data/Items.itm run/
[ -e run/default.itm ] || cp data/default.itm run/
[ -e run/itemindex.itm ] || cp data/default.itm run/itemindex.itm
cd run

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$root/build/release/app/$program"
fi

echo "No display found: running Dialdeck on a virtual X server (Xvfb) for a few seconds." >&2
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

"$root/build/release/app/$program" &
app=$!
sleep "${DIALDECK_SHOW_SECONDS:-5}"
window=$(xdotool search --onlyvisible --name '^Dialdeck$' 2>/dev/null | head -n 1 || true)
if [ -n "$window" ]; then
    import -window "$window" dialdeck.png
else
    import -window root dialdeck.png
fi
echo "Screenshot of the window: $(pwd)/dialdeck.png" >&2
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true
