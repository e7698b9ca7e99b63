# Sourced by the end-to-end scripts. ended: waits up to 10 s for the program whose process
# number is in $app to end and clears $app; its exit status, or 255 when it still ran (it is
# then killed).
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
