#!/usr/bin/env bash
# Installs what is missing, builds Dialdeck twice (plain, and with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test in both builds.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

for variant in plain asan; do
    dir=build/test-$variant
    sanitize=OFF
    [ "$variant" = asan ] && sanitize=ON
    echo "== $variant build" >&2
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDIALDECK_SANITIZE=$sanitize >/dev/null
    cmake --build "$dir" -j "$jobs"
    echo "== $variant tests" >&2
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
done
echo "All tests passed." >&2
