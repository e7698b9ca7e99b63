#!/usr/bin/env bash
# Installs what building, running and testing Dialdeck needs on Debian 12, if it is missing.
set -euo pipefail

# What builds Dialdeck and runs its tests: debian/control's Build-Depends names the same
# packages (the test packaging.debian holds the two lists together).
build=(
    cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libusb-1.0-0-dev libudev-dev umockdev libumockdev-dev
    libgtest-dev libgmock-dev libcli11-dev
    xvfb xdotool x11-apps x11-utils imagemagick
    fonts-dejavu-core man-db
    scdoc help2man librsvg2-bin
    appstream desktop-file-utils
)
# What else scripts/test.sh uses: the compiler and git, the benchmarks' library, clang for the
# fuzz targets, the tools that build and check the packages (Debian's, with its autopkgtest,
# and the RPM), and a Wayland compositor of its own with Qt's Wayland platform for the
# end-to-end test on Wayland.
tools=(
    build-essential git
    libbenchmark-dev clang libclang-rt-14-dev
    debhelper devscripts lintian autopkgtest rpm rpmlint
    sway wtype jq qt6-wayland
)

exec "$(dirname "$0")/apt-install-missing.sh" "${build[@]}" "${tools[@]}"
