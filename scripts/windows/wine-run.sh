#!/usr/bin/env bash
# Runs a Windows program under wine for the build and the tests: a prefix of its own, quiet, no
# Mono or Gecko prompt, and the folders of the DLLs the program needs on wine's search path.
#   wine-run.sh [--dlls DIR:DIR...] PROGRAM.exe [ARGUMENT...]
#   WINEPREFIX  the prefix (default: ~/.cache/dialdeck/wine); created at the first run
set -euo pipefail
dlls=
if [ "${1:-}" = --dlls ]; then
    dlls=$2
    shift 2
fi
export WINEPREFIX=${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/dialdeck/wine}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
command -v wine >/dev/null || { echo "wine is not installed (Debian: wine, wine64)" >&2; exit 127; }

# Test programs start in parallel: the first one creates the prefix and starts the wine server
# with wine's own background processes, away from the caller's pipes (a caller like ctest waits
# until every holder of its pipe is gone). The server outlives each program by a minute, so the
# next program starts in a fraction of a second instead of seconds.
mkdir -p "$(dirname "$WINEPREFIX")"
(
    flock 9
    if [ ! -f "$WINEPREFIX/.dialdeck-ready" ]; then
        wine wineboot --init </dev/null >/dev/null 2>&1 9>&-
        wineserver -w </dev/null >/dev/null 2>&1 9>&-
        touch "$WINEPREFIX/.dialdeck-ready"
    fi
    # (The lock's descriptor stays out of them too, or they would hold the lock.)
    if wineserver -p60 </dev/null >/dev/null 2>&1 9>&-; then
        wine cmd /c exit </dev/null >/dev/null 2>&1 9>&- || true
    fi
) 9>"$WINEPREFIX.lock"

path=
if [ -n "$dlls" ]; then
    IFS=: read -ra folders <<<"$dlls"
    for folder in "${folders[@]}"; do path+="Z:${folder//\//\\};"; done
fi
export WINEPATH="$path${WINEPATH:-}"
exec wine "$@"
