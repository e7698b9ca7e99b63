#!/usr/bin/env bash
# Installs what building Dialdeck for Windows (mingw-w64, Qt cross-built from Debian's source)
# and testing it under wine needs on Debian 12, if it is missing. The Linux part's packages
# (scripts/install-deps.sh) come first: Qt's host tools, Xvfb, xdotool, rsvg-convert.
set -euo pipefail

packages=(
    g++-mingw-w64-x86-64-posix mingw-w64-tools
    dpkg-dev xz-utils
    wine wine64
    python3
    nsis zip unzip
    icoutils
)
# No wine32: the installer is built as a 64-bit program (packaging/Windows.cmake), so wine64
# alone runs all of Dialdeck. wine32 needs the i386 architecture added to dpkg and its
# libraries, and once it is installed Debian's /usr/bin/wine starts the 32-bit loader
# /usr/lib/wine/wine for every program, 64-bit ones too, which fails on a kernel that runs no
# 32-bit programs ("/usr/lib/wine/wine: Exec format error").

exec "$(dirname "$0")/../apt-install-missing.sh" "${packages[@]}"
