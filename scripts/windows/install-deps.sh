#!/usr/bin/env bash
# Installs what building Dialdeck for Windows (mingw-w64, Qt cross-built from Debian's source)
# and testing it under wine needs on Debian 12, if it is missing. The Linux part's packages
# (scripts/install-deps.sh) come first: Qt's host tools, Xvfb, xdotool.
set -euo pipefail

packages=(
    g++-mingw-w64-x86-64-posix mingw-w64-tools
    dpkg-dev xz-utils
    wine wine64
    python3
    nsis zip unzip
)

exec "$(dirname "$0")/../apt-install-missing.sh" "${packages[@]}"
