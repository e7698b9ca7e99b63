#!/usr/bin/env bash
# Builds Dialdeck's Debian source and binary packages, as a Debian packager does
# (dpkg-buildpackage -us -uc: the build runs every test), from a copy of the source tree in
# OUT_DIR/dialdeck-VERSION, so that the tree itself stays as it is. The packages, the .changes
# and the build's log land in OUT_DIR.
# Usage: scripts/debian-package.sh [OUT_DIR]   (default build/debian)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/debian}
version=$(dpkg-parsechangelog -S Version)
tree=$out/dialdeck-$version
rm -rf "$out"
mkdir -p "$tree"
# The files of the source tree: git's list where there is one (build folders and editors' files
# left out as .gitignore says), everything but build/ and .git otherwise.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' file; do
        [ -e "$file" ] || [ -L "$file" ] || continue  # deleted, not yet committed
        printf '%s\0' "$file"
    done | tar -c --null -T - | tar -x -C "$tree"
else
    tar -c --exclude=./build --exclude=./.git --exclude='./obj-*' . | tar -x -C "$tree"
fi
jobs=${JOBS:-$(nproc)}
if ! (cd "$tree" && dpkg-buildpackage -us -uc -j"$jobs") >"$out/build.log" 2>&1; then
    tail -n 80 "$out/build.log" >&2
    echo "dpkg-buildpackage failed; its whole log: $out/build.log" >&2
    exit 1
fi
ls "$out"/*.changes
