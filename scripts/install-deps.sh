#!/usr/bin/env bash
# Installs what building, running and testing Dialdeck needs on Debian 12, if it is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libusb-1.0-0-dev libudev-dev umockdev libumockdev-dev
    libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
    xvfb xdotool x11-apps x11-utils imagemagick
    fonts-dejavu-core
    scdoc help2man librsvg2-bin
    lintian appstream desktop-file-utils
    clang libclang-rt-14-dev
)

exec "$(dirname "$0")/apt-install-missing.sh" "${packages[@]}"
