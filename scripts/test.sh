#!/usr/bin/env bash
# Installs what is missing, builds Dialdeck twice (plain, and with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test in both builds, builds it once more optimised
# (RelWithDebInfo: the optimiser finds warnings of its own) and runs every test there too, then
# runs each fuzz target for a short while (FUZZ_SECONDS, default 30; 0 skips them). Every build
# treats warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# build DIR BUILD-TYPE [cmake options...]
build() {
    local dir=$1 type=$2
    shift 2
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DDIALDECK_WERROR=ON "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
}

# --- Linux, Debug: plain and with the sanitizers, every test
for variant in plain asan; do
    dir=build/test-$variant
    sanitize=OFF
    [ "$variant" = asan ] && sanitize=ON
    echo "== $variant build" >&2
    build "$dir" Debug -DDIALDECK_SANITIZE=$sanitize
    echo "== $variant tests" >&2
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
done

# --- Linux, RelWithDebInfo: every test
echo "== optimised build" >&2
build build/test-optimised RelWithDebInfo
echo "== optimised tests" >&2
ctest --test-dir build/test-optimised --output-on-failure -j "$jobs"

# --- fuzzing
fuzz_seconds=${FUZZ_SECONDS:-30}
if [ "$fuzz_seconds" -gt 0 ]; then
    echo "== fuzzing, ${fuzz_seconds}s per target" >&2
    mkdir -p build
    if ! bash fuzz/run.sh "$fuzz_seconds" >build/fuzz.log 2>&1; then
        tail -n 60 build/fuzz.log >&2
        echo "A fuzz target failed; its input is in build/fuzz/artifacts/." >&2
        exit 1
    fi
    grep -E '^== |^Done [0-9]+ runs' build/fuzz.log >&2 || true
fi
echo "All tests passed." >&2
