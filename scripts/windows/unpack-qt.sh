#!/usr/bin/env bash
# Puts a ready-made Qt for Windows into build-qt.sh's cache folder, from an archive that
# build-qt.sh's install was packed into (tar -cJf NAME.tar.xz -C CACHE qt-VERSION-mingw64),
# so that a new machine skips the 35 to 45 minutes of building it. Only archives whose
# checksum qt-archives.sha256 lists are taken; anything else is left alone, and build-qt.sh
# then builds Qt from source as before.
#   unpack-qt.sh FOLDER   the folder that may hold the archive
#   DIALDECK_QT_CACHE     the cache folder (default: ~/.cache/dialdeck), as for build-qt.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
from=${1:?usage: unpack-qt.sh FOLDER}
"$here/../apt-install-missing.sh" xz-utils
cache=${DIALDECK_QT_CACHE:-${HOME:-/root}/.cache/dialdeck}

while read -r sum name; do
    archive=$from/$name
    prefix=$cache/${name%.tar.xz}
    [ -f "$archive" ] || continue
    if [ -f "$prefix/.complete" ]; then
        echo "== $prefix is there already" >&2
        continue
    fi
    if ! echo "$sum  $archive" | sha256sum --check --status; then
        echo "== $archive does not have the checksum in qt-archives.sha256; not taken" >&2
        continue
    fi
    echo "== unpacking $archive into $cache" >&2
    mkdir -p "$cache"
    staging=$(mktemp -d "$cache/.unpack.XXXXXX")
    if tar -xJf "$archive" -C "$staging" && [ -f "$staging/${name%.tar.xz}/.complete" ]; then
        rm -rf "$prefix"
        mv "$staging/${name%.tar.xz}" "$prefix"
    else
        echo "== $archive holds no complete Qt (${name%.tar.xz}/.complete); not taken" >&2
    fi
    rm -rf "$staging"
done <"$here/qt-archives.sha256"
