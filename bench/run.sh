#!/usr/bin/env bash
# Builds Dialdeck's benchmarks (Release, build-bench/) and runs them all: the key path (core,
# Qt window, Linux host under umockdev), hot-plug cycles, start-up against a minimal Qt window
# and 60 s of idling, under Xvfb when no display is set. Prints one Markdown table, machine first.
#   bench/run.sh [measure.py options, e.g. --idle-seconds 10 --startup-runs 3]
set -euo pipefail
cd "$(dirname "$0")/.."

dir=build-bench
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDIALDECK_BUILD_BENCH=ON \
    -DBUILD_TESTING=OFF >/dev/null
cmake --build "$dir" -j "${JOBS:-2}" --target bench_keypath bench_keypath_qt bench_hotplug \
    bench_type minimal_window dialdeck_startup dialdeck-demo >&2
# The Linux host's key path borrows the Linux host tests' umockdev testbed; without it, or when it
# does not build, that figure is skipped.
if grep -q 'build bench_keypath_linux' "$dir/build.ninja" 2>/dev/null; then
    cmake --build "$dir" -j "${JOBS:-2}" --target bench_keypath_linux >&2 ||
        rm -f "$dir/bench/bench_keypath_linux"
fi

xvfb_pid=
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
    export DISPLAY=:${BENCH_DISPLAY:-97}
    Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    sleep 1
fi

echo "Machine: $(lscpu | sed -n 's/^Model name: *//p' | head -1), $(nproc) cores," \
    "kernel $(uname -r), load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo
python3 bench/measure.py "$dir" "$@"
