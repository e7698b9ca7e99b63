#!/usr/bin/env bash
# Cross-builds Qt 6 Widgets for 64-bit Windows from Debian's own qt6-base source, at the version
# of the host's Qt tools, and installs it into a cache folder that later runs reuse.
# Prints the installed prefix on standard output. Progress goes to standard error.
#   DIALDECK_QT_CACHE  the cache folder (default: ~/.cache/dialdeck)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

version=$(dpkg-query -W -f='${Version}' qt6-base-dev)   # e.g. 6.4.2+dfsg-10
upstream=${version%%+*}
upstream=${upstream%%-*}
cache=${DIALDECK_QT_CACHE:-${HOME:-/root}/.cache/dialdeck}
prefix=$cache/qt-$version-mingw64
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

work=$cache/qt-$version-work
mkdir -p "$work/apt/lists/partial" "$work/apt/sources"
# A private deb-src list beside the system's, so /etc/apt stays as it is.
sources=/etc/apt/sources.list.d/debian.sources
if [ -f "$sources" ]; then
    sed 's/^Types: deb$/Types: deb-src/' "$sources" > "$work/apt/sources/debian-src.sources"
else
    echo "deb-src http://deb.debian.org/debian bookworm main" > "$work/apt/sources/debian-src.list"
fi
apt_opts=(-o Dir::Etc::sourcelist=/dev/null -o "Dir::Etc::sourceparts=$work/apt/sources"
          -o "Dir::State::Lists=$work/apt/lists" -o Debug::NoLocking=1)
if ! ls "$work"/qt6-base_*.orig.tar.xz >/dev/null 2>&1; then
    echo "== fetching the qt6-base source ($version)" >&2
    apt-get "${apt_opts[@]}" update -qq >&2
    (cd "$work" && apt-get "${apt_opts[@]}" source --download-only "qt6-base=$version" >&2)
fi
src=$work/src
if [ ! -d "$src" ]; then
    mkdir -p "$src.tmp"
    tar -xf "$work"/qt6-base_*.orig.tar.xz -C "$src.tmp" --strip-components=1
    mv "$src.tmp" "$src"
fi
# With OpenGL off, dynamic OpenGL stays on, and the windows platform plugin then asks for an
# OpenGL context class that was never built: guard that one use by both features.
sed -i 's/^#if QT_CONFIG(dynamicgl)$/#if QT_CONFIG(dynamicgl) \&\& QT_CONFIG(opengl)/' \
    "$src/src/plugins/platforms/windows/qwindowswindow.cpp"

echo "== configuring Qt $upstream for Windows" >&2
build=$work/build
cmake -S "$src" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_CROSSCOMPILING_EMULATOR= \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DBUILD_SHARED_LIBS=ON \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF \
    -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
    -DFEATURE_tabletevent=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_freetype=OFF \
    -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
    -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_ico=OFF \
    >"$work/configure.log" 2>&1 || { tail -n 60 "$work/configure.log" >&2; exit 1; }

echo "== building Qt (about 30-40 minutes on two cores)" >&2
start=$(date +%s)
cmake --build "$build" -j "$(nproc)" >"$work/build.log" 2>&1 || { tail -n 60 "$work/build.log" >&2; exit 1; }
rm -rf "$prefix"
cmake --install "$build" >"$work/install.log" 2>&1 || { tail -n 30 "$work/install.log" >&2; exit 1; }
echo "== Qt built in $(( $(date +%s) - start )) s, $(du -sh "$prefix" | cut -f1) installed" >&2
touch "$prefix/.complete"
rm -rf "$build" "$src"
echo "$prefix"
