#!/usr/bin/env bash
# What a packager sets when configuring Dialdeck, each checked on what the build and the install
# make of it:
#   A. built and installed: BUILD_TESTING=OFF, DIALDECK_BUILD_APP=OFF (dialdeckctl alone), the
#      packager's CXXFLAGS with -D_FORTIFY_SOURCE=3, a udev folder of the packager's, other
#      BINDIR and DATADIR;
#   B. configured: DIALDECK_BUILD_TESTS=OFF (the older name) and BUILD_TESTING=ON after it, the
#      udev folder's default for a prefix outside /usr, and dialdeck-start, as the install puts
#      it, finding the shipped files for other BINDIR and DATADIR, relative and absolute.
# Usage: cmake_options_test.sh SOURCE_DIR [WORK_DIR]
set -u
source=$(cd "$1" && pwd)
work=${2:-}
if [ -z "$work" ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi
rm -rf "$work" && mkdir -p "$work" && work=$(cd "$work" && pwd -P)
failures=0
fail() {
    echo "FAIL: $1"
    failures=$((failures + 1))
}
configure() {
    local dir=$1
    shift
    cmake -S "$source" -B "$dir" -G Ninja "$@" >"$dir.log" 2>&1 || {
        tail -n 20 "$dir.log"
        echo "FAIL: cmake $*"
        exit 1
    }
}
tests_in() { ctest --test-dir "$1" -N 2>/dev/null | sed -n 's/^Total Tests: //p'; }

# --- A
a=$work/a
root=$work/a-root
prefix=/opt/dialdeck
CXXFLAGS="-O1 -D_FORTIFY_SOURCE=3" configure "$a" -DCMAKE_BUILD_TYPE= -DBUILD_TESTING=OFF \
    -DDIALDECK_BUILD_APP=OFF -DCMAKE_INSTALL_PREFIX=$prefix -DCMAKE_INSTALL_BINDIR=libexec/dd \
    -DCMAKE_INSTALL_DATADIR=lib/dd-data -DDIALDECK_UDEV_RULES_DIR=/etc/udev/rules.d
cmake --build "$a" -j "${JOBS:-4}" >"$a-build.log" 2>&1 || {
    tail -n 30 "$a-build.log"
    echo "FAIL: the build with BUILD_TESTING=OFF and DIALDECK_BUILD_APP=OFF"
    exit 1
}
[ "$(tests_in "$a")" = 0 ] || fail "BUILD_TESTING=OFF: ctest lists $(tests_in "$a") tests"
built_tests=$(find "$a" -type f -perm -u+x -name '*_tests*' | head -n 3)
[ -z "$built_tests" ] || fail "BUILD_TESTING=OFF built test programs: $built_tests"
commands=$(grep -c '"command"' "$a/compile_commands.json")
[ "$(grep -c -- '-D_FORTIFY_SOURCE=3' "$a/compile_commands.json")" = "$commands" ] ||
    fail "not every compilation has the packager's -D_FORTIFY_SOURCE=3"
! grep -q -e '-U_FORTIFY_SOURCE' -e '-D_FORTIFY_SOURCE=2' "$a/compile_commands.json" ||
    fail "the build turns the packager's _FORTIFY_SOURCE=3 back: $(grep -o -m1 -e '-U_FORTIFY_SOURCE' -e '-D_FORTIFY_SOURCE=2' "$a/compile_commands.json")"
DESTDIR=$root cmake --install "$a" >"$a-install.log" 2>&1 || {
    tail -n 20 "$a-install.log"
    fail "cmake --install"
}
for file in $prefix/libexec/dd/dialdeckctl $prefix/lib/dd-data/dialdeck/multitap.txt \
    /etc/udev/rules.d/70-dialdeck.rules $prefix/share/doc/dialdeck/LICENSE \
    $prefix/share/doc/dialdeck/README.md $prefix/share/man/man1/dialdeckctl.1.gz; do
    [ -f "$root$file" ] || fail "DIALDECK_BUILD_APP=OFF: $file is not installed"
done
# Only what was built, and nothing only Debian's package carries.
unwanted=$(cd "$root" && find . -type f \( -name dialdeck -o -name 'dialdeck-*' -o -name '*.desktop' \
    -o -name '*.metainfo.xml' -o -name '*.png' -o -name '*.svg' -o -name '*.itm' \
    -o -name changelog.gz -o -name copyright -o -path '*lintian*' \) | sort | tr '\n' ' ')
[ -z "$unwanted" ] || fail "DIALDECK_BUILD_APP=OFF installs what it did not build or Debian's own: $unwanted"
[ -z "$(find "$root" -path '*udev*' -name '*.rules' ! -path "$root/etc/udev/rules.d/*")" ] ||
    fail "the udev rule went elsewhere than DIALDECK_UDEV_RULES_DIR"
output=$("$root$prefix/libexec/dd/dialdeckctl" --virtual press 1 2>&1) ||
    fail "the installed dialdeckctl --virtual press 1 failed: $output"

# --- B
b=$work/b
configure "$b" -DCMAKE_BUILD_TYPE=Release -DDIALDECK_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX=$prefix
[ "$(tests_in "$b")" = 0 ] || fail "DIALDECK_BUILD_TESTS=OFF: ctest lists $(tests_in "$b") tests"
udevdir=$(pkg-config --variable=udevdir udev 2>/dev/null)
want=${udevdir:+$udevdir/rules.d}
want=${want:-/usr/lib/udev/rules.d}
got=$(sed -n 's/^DIALDECK_UDEV_RULES_DIR:[A-Z]*=//p' "$b/CMakeCache.txt")
[ "$got" = "$want" ] || fail "prefix $prefix: the udev rule would go to '$got', not udev's '$want'"
configure "$b" -DBUILD_TESTING=ON
[ "$(tests_in "$b")" -gt 0 ] || fail "BUILD_TESTING=ON after DIALDECK_BUILD_TESTS=OFF builds no tests"

# dialdeck-start as installed for BINDIR and DATADIR, with a stand-in dialdeck beside it.
for dirs in "libexec/dd lib/dd-data" "bin $work/b-root$prefix/srv/share"; do
    read -r bindir datadir <<<"$dirs"
    configure "$b" -DBUILD_TESTING=OFF -DCMAKE_INSTALL_BINDIR="$bindir" -DCMAKE_INSTALL_DATADIR="$datadir"
    tree=$work/b-root$prefix
    rm -rf "$work/b-root" "$work/home"
    data=$datadir
    case $data in /*) ;; *) data=$tree/$data ;; esac
    mkdir -p "$tree/$bindir" "$data/dialdeck" "$work/home"
    install -m 755 "$b/packaging/dialdeck-start" "$tree/$bindir/dialdeck-start"
    printf '#!/bin/sh\npwd >"%s/started"\n' "$work" >"$tree/$bindir/dialdeck"
    chmod +x "$tree/$bindir/dialdeck"
    cp "$source/data/Items.itm" "$source/data/default.itm" "$data/dialdeck/"
    rm -f "$work/started"
    error=$(env -u XDG_DATA_HOME -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" \
        "$tree/$bindir/dialdeck-start" 2>&1) || fail "BINDIR=$bindir DATADIR=$datadir: dialdeck-start: $error"
    folder=$work/home/.local/share/dialdeck
    [ "$(cat "$work/started" 2>/dev/null)" = "$folder" ] ||
        fail "BINDIR=$bindir DATADIR=$datadir: dialdeck did not start in $folder"
    cmp -s "$folder/itemindex.itm" "$source/data/default.itm" ||
        fail "BINDIR=$bindir DATADIR=$datadir: the shipped default.itm was not copied"
done

[ "$failures" -eq 0 ] || exit 1
echo "ok: BUILD_TESTING, DIALDECK_BUILD_APP=OFF, _FORTIFY_SOURCE=3, the udev folder and the install folders"
