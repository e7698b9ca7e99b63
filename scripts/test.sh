#!/usr/bin/env bash
# Installs what is missing, builds Dialdeck twice (plain, and with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test in both builds, builds it once more optimised
# (RelWithDebInfo: the optimiser finds warnings of its own) and runs every test there too, packs
# the RPM and checks it with rpmlint, configures and installs with what packagers set
# (tests/packaging/cmake_options_test.sh), builds the Debian source and binary packages as a
# Debian packager does (dpkg-buildpackage, which runs every test once more on Debian's build
# flags), checks them with lintian and runs their autopkgtest on the installed package (as root;
# the package is purged again), then runs each fuzz target for a short while
# (FUZZ_SECONDS, default 30; 0 skips them). Every build treats warnings as errors. Then the
# Windows part: cross-builds Dialdeck for 64-bit Windows (mingw-w64, with a Qt for Windows
# built once from Debian's source and kept in a cache), runs every test under wine (the
# programs' resources read back, the ZIP unpacked and run, the installer installed, started
# and uninstalled in a fresh prefix), and packs the ZIP. DIALDECK_SKIP_WINDOWS=1 skips that
# part for a quick local run. Each part's time is printed as it ends.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Each "== part" line closes the part before it with the time that one took.
part_name=
part_start=$(date +%s)
part() {
    local now
    now=$(date +%s)
    [ -n "$part_name" ] && echo "   ($part_name: $((now - part_start)) s)" >&2
    part_name=$1
    part_start=$now
    [ -n "$part_name" ] && echo "== $part_name" >&2
    return 0
}

# build DIR PRESET [cmake options...]: the builds of CMakePresets.json, in folders of their own.
build() {
    local dir=$1 preset=$2
    shift 2
    cmake --preset "$preset" -B "$dir" "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
}

# --- Linux, Debug: plain and with the sanitizers, every test
for variant in plain asan; do
    dir=build/test-$variant
    preset=debug
    [ "$variant" = asan ] && preset=asan
    part "$variant build"
    build "$dir" $preset
    part "$variant tests"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
done

# --- Linux, RelWithDebInfo: every test
part "optimised build"
# The RPM's Packager tag wants an address, as Debian's own tools do; its udev rule goes under
# its prefix, /usr. The benchmarks are built here too (never installed), so that they keep
# building.
build build/test-optimised optimised -DDIALDECK_UDEV_RULES_DIR=lib/udev/rules.d -DDIALDECK_BUILD_BENCH=ON \
    "-DDIALDECK_PACKAGE_CONTACT=${DIALDECK_PACKAGE_CONTACT:-Dialdeck test build <dialdeck@example.org>}"
part "optimised tests"
ctest --test-dir build/test-optimised --output-on-failure -j "$jobs"

# --- the RPM, checked by rpmlint: no error, no warning (packaging/rpm/rpmlint.toml says why each
# filtered one stays)
part "RPM and rpmlint"
bash tests/packaging/rpm_test.sh build/test-optimised .

# --- what packagers set: BUILD_TESTING, DIALDECK_BUILD_APP, their own flags and folders
part "CMake as packagers drive it"
JOBS=$jobs bash tests/packaging/cmake_options_test.sh . build/test-options

# --- the Debian packages, checked by lintian: no error, no warning; the information and pedantic
# tags are shown too (debian/dialdeck.lintian-overrides and debian/source/lintian-overrides say
# why each overridden one stays). Then the autopkgtest against the installed package.
part "Debian package (dpkg-buildpackage, every test) and lintian"
DIALDECK_WERROR=ON JOBS=$jobs scripts/debian-package.sh build/test-debian >/dev/null
lintian --allow-root --fail-on error,warning --display-info --pedantic build/test-debian/*.changes
part "autopkgtest"
if [ "$(id -u)" -eq 0 ]; then
    if dpkg-query -W -f='${Status}' dialdeck 2>/dev/null | grep -q "install ok installed"; then
        echo "dialdeck is installed on this system already: autopkgtest skipped" >&2
    else
        status=0
        autopkgtest build/test-debian/dialdeck_*_amd64.deb build/test-debian/dialdeck-*/ -- null \
            >build/test-debian/autopkgtest.log 2>&1 || status=$?
        apt-get purge -y -qq dialdeck >/dev/null 2>&1 || true
        grep -E '^[a-z-]+ +(PASS|FAIL|SKIP)' build/test-debian/autopkgtest.log >&2 || true
        if [ "$status" -ne 0 ]; then
            tail -n 40 build/test-debian/autopkgtest.log >&2
            exit 1
        fi
    fi
else
    echo "autopkgtest skipped: it installs the package, which needs root" >&2
fi

# --- fuzzing
fuzz_seconds=${FUZZ_SECONDS:-30}
if [ "$fuzz_seconds" -gt 0 ]; then
    part "fuzzing, ${fuzz_seconds}s per target"
    mkdir -p build
    if ! bash fuzz/run.sh "$fuzz_seconds" >build/fuzz.log 2>&1; then
        tail -n 60 build/fuzz.log >&2
        echo "A fuzz target failed; its input is in build/fuzz/artifacts/." >&2
        exit 1
    fi
    grep -E '^== |^Done [0-9]+ runs' build/fuzz.log >&2 || true
fi

# --- Windows: cross-built, tested under wine, packed
if [ "${DIALDECK_SKIP_WINDOWS:-}" = 1 ]; then
    part ""
    echo "== Windows part skipped (DIALDECK_SKIP_WINDOWS=1)" >&2
else
    part "Windows tools"
    scripts/windows/install-deps.sh
    part "Qt for Windows (built once, then taken from the cache)"
    qt=$(scripts/windows/build-qt.sh)
    part "Windows build"
    dir=build/test-windows
    # The preset optimises at -O2, as the Linux build does.
    build "$dir" windows -DCMAKE_PREFIX_PATH="$qt"
    part "Windows tests (wine)"
    # Wine's windows, Qt's offscreen ones included, want an X display: one of its own, on the
    # first free number. The end-to-end tests start their own.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>build/windows-display >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill $xvfb 2>/dev/null || true' EXIT
    for _ in $(seq 100); do [ -s build/windows-display ] && break; sleep 0.1; done
    export DISPLAY=:$(cat build/windows-display)
    if ! ctest --test-dir "$dir" --output-on-failure -j "$jobs"; then
        echo "Windows tests failed. Every test's output: $dir/Testing/Temporary/LastTest.log." >&2
        echo "Run one again with wine's messages: WINEDEBUG=err+all ctest --test-dir $dir -R NAME -V" >&2
        exit 1
    fi
    kill $xvfb 2>/dev/null || true
    part "Windows ZIP"
    (cd "$dir" && cpack -G ZIP >/dev/null)
    ls -l "$dir"/dialdeck-*-win64.zip >&2
fi
part ""
echo "All tests passed." >&2
