# Sourced by the end-to-end scripts, which keep the process numbers of what they started in
# $app (the program), $xvfb and $compositor, and their scratch folder in $work.

# Ends what is still running and removes the scratch folder; the scripts' EXIT trap.
cleanup() {
    [ -n "${app:-}" ] && kill -9 "$app" 2>/dev/null
    [ -n "${compositor:-}" ] && kill -9 "$compositor" 2>/dev/null
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
    wait 2>/dev/null
    [ -n "${work:-}" ] && rm -rf "$work"
}

# Waits up to 10 s for the program ($app) to end and clears $app; its exit status, or 255 when
# it still ran (it is then killed).
ended() {
    for _ in $(seq 100); do
        kill -0 "$app" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$app" 2>/dev/null; then
        kill -9 "$app"
        wait "$app" 2>/dev/null
        app=
        return 255
    fi
    wait "$app"
    local status=$?
    app=
    return $status
}
