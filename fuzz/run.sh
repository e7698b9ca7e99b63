#!/usr/bin/env bash
# Builds the libFuzzer targets with Clang in build/fuzz and runs each for SECONDS (default 60)
# on its corpus. New inputs collect in build/fuzz/corpus/<target>; fuzz/corpus/<target> is the
# kept seed corpus and is only read. A crash stops the script with the fuzzer's exit code and
# leaves the input in build/fuzz/artifacts/.
#
#   fuzz/run.sh [SECONDS] [TARGET...]      targets: assignment_files execute_command
#   MERGE=1 fuzz/run.sh 0 TARGET           minimises build/fuzz/corpus/TARGET back into
#                                          fuzz/corpus/TARGET (-merge=1)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(assignment_files execute_command)

dir=build/fuzz
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER="${CXX_FUZZ:-clang++}" -DDIALDECK_FUZZ=ON \
    -DBUILD_TESTING=OFF -DDIALDECK_BUILD_APP=OFF >/dev/null
cmake --build "$dir" -j "${JOBS:-2}" $(printf -- '--target fuzz_%s ' "${targets[@]}")

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
for target in "${targets[@]}"; do
    binary=$dir/fuzz/fuzz_$target
    work=$dir/corpus/$target
    kept=fuzz/corpus/$target
    mkdir -p "$work" "$kept" "$dir/artifacts"
    if [ "${MERGE:-0}" = 1 ]; then
        fresh=$(mktemp -d)
        "$binary" -merge=1 -use_counters=0 -max_len=4096 "$fresh" "$kept" "$work"
        rm -f "$kept"/*
        cp "$fresh"/* "$kept"/ 2>/dev/null || true
        rm -rf "$fresh"
        echo "== $target: $(ls "$kept" | wc -l) inputs kept in $kept" >&2
        continue
    fi
    echo "== fuzz_$target for ${seconds}s" >&2
    "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
        -print_final_stats=1 -artifact_prefix="$dir/artifacts/$target-" "$work" "$kept"
done
