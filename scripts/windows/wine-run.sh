#!/usr/bin/env bash
# Runs a Windows program under wine for the build and the tests: quiet, no Mono or Gecko prompt,
# the folders of the DLLs the program needs on wine's search path, and a prefix of the run's own,
# so that no program sees what another one running beside it does (its windows, the devices it
# registers, its messages broadcast to every window of the prefix).
#   wine-run.sh [--dlls DIR:DIR...] PROGRAM.exe [ARGUMENT...]
#   WINEPREFIX            the template prefix that each run's own is copied from (default:
#                         ~/.cache/dialdeck/wine); created at the first run
#   DIALDECK_WINE_PREFIX  a prefix to run in instead, for a caller whose programs must share
#                         one (filled from the template when it is empty); the caller ends it
#                         with `WINEPREFIX=DIR wineserver -k` and removes it
set -euo pipefail
dlls=
if [ "${1:-}" = --dlls ]; then
    dlls=$2
    shift 2
fi
template=${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/dialdeck/wine}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
command -v wine >/dev/null || { echo "wine is not installed (Debian: wine, wine64)" >&2; exit 127; }

# The template is made once, by the first program of all; making one takes about a minute.
mkdir -p "$(dirname "$template")"
(
    flock 9
    if [ ! -f "$template/.dialdeck-ready" ]; then
        WINEPREFIX=$template wine wineboot --init </dev/null >/dev/null 2>&1 9>&-
        WINEPREFIX=$template wineserver -w </dev/null >/dev/null 2>&1 9>&-
        touch "$template/.dialdeck-ready"
    fi
) 9>"$template.lock"

# Fills the empty prefix $1 from the template: Windows' own files (hundreds of MB that no
# program changes) as hard links, everything else (the registry, the users' folders) copied.
fill_prefix() {
    local prefix=$1 entry
    mkdir -p "$prefix/drive_c"
    for entry in "$template"/* "$template"/.update-timestamp; do
        case ${entry##*/} in
            drive_c | wineserver) ;;
            *) cp -a "$entry" "$prefix/" ;;
        esac
    done
    for entry in "$template"/drive_c/*; do
        if [ "${entry##*/}" = windows ]; then
            cp -al "$entry" "$prefix/drive_c/" 2>/dev/null || cp -a "$entry" "$prefix/drive_c/"
        else
            cp -a "$entry" "$prefix/drive_c/"
        fi
    done
    touch "$prefix/.dialdeck-ready"
}

own=
if [ -n "${DIALDECK_WINE_PREFIX:-}" ]; then
    export WINEPREFIX=$DIALDECK_WINE_PREFIX
    mkdir -p "$WINEPREFIX"
    (
        flock 9
        [ -f "$WINEPREFIX/.dialdeck-ready" ] || fill_prefix "$WINEPREFIX"
    ) 9>"$WINEPREFIX.lock"
else
    own=$(mktemp -d "${TMPDIR:-/tmp}/dialdeck-wine-XXXXXX")
    export WINEPREFIX=$own
    fill_prefix "$own"
fi
# The wine server and wine's own background processes start away from the caller's pipes (a
# caller like ctest waits until every holder of its pipe is gone).
wineserver -p60 </dev/null >/dev/null 2>&1 || true
wine cmd /c exit </dev/null >/dev/null 2>&1 || true

path=
if [ -n "$dlls" ]; then
    IFS=: read -ra folders <<<"$dlls"
    for folder in "${folders[@]}"; do path+="Z:${folder//\//\\};"; done
fi
export WINEPATH="$path${WINEPATH:-}"
if [ -z "$own" ]; then
    exec wine "$@"
fi
end_prefix() {
    wineserver -k </dev/null >/dev/null 2>&1 || true
    wineserver -w </dev/null >/dev/null 2>&1 || true
    rm -rf "$own"
}
trap end_prefix EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
# In the background, so that a signal to this script ends the prefix's programs at once.
wine "$@" <&0 &
status=0
wait $! || status=$?
exit "$status"
