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
    # The installer NSIS makes is a 32-bit program: wine runs it with its 32-bit part.
    wine32:i386
)

if ! dpkg --print-foreign-architectures | grep -qx i386; then
    echo "Adding the i386 architecture for wine32" >&2
    if [ "$(id -u)" -eq 0 ]; then dpkg --add-architecture i386; else sudo dpkg --add-architecture i386; fi
    # apt-install-missing.sh updates the package lists before it installs.
fi

exec "$(dirname "$0")/../apt-install-missing.sh" "${packages[@]}"
