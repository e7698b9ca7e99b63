#!/usr/bin/env bash
# The Windows ZIP as a user gets it: made by cpack, unpacked into an empty folder, every DLL that
# its programs and plugins import found there or in Windows itself, the shipped files the
# sources' own; then, under wine on a virtual X server and with no DLL folder but the unpacked
# one, dialdeck-demo.exe shows its windows without a missing DLL or plugin, and
# dialdeck-start.exe fills a user's folder and starts dialdeck.exe in it.
# Usage: windows_zip_test.sh BUILD_DIR DATA_DIR CPACK WINE_RUN
set -u
build=$1
data=$2
cpack=$3
wine_run=$4
for tool in Xvfb xdotool unzip; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
# One prefix for all of this test's programs (dialdeck-start.exe starts dialdeck.exe, which a
# later program ends), and no other test's.
export DIALDECK_WINE_PREFIX=$work/prefix
cleanup() {
    [ -n "${app:-}" ] && kill "$app" 2>/dev/null
    WINEPREFIX=$DIALDECK_WINE_PREFIX wineserver -k >/dev/null 2>&1
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
    echo "FAIL: $1"
    failures=$((failures + 1))
}
# Ends the test at once, with what the program said and what the screen showed.
abort() {
    echo "FAIL: $1"
    for file in "$work"/*.out "$work"/*.err; do
        [ -s "$file" ] && { echo "--- $(basename "$file")"; tail -n 40 "$file"; }
    done
    if command -v import >/dev/null && [ -n "${DISPLAY:-}" ]; then
        shot=${TMPDIR:-/tmp}/dialdeck-windows-zip-$$.png
        import -window root "$shot" 2>/dev/null && echo "screen: $shot"
    fi
    exit 1
}

# --- the ZIP, unpacked
"$cpack" -G ZIP --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.out" 2>&1 ||
    abort "cpack -G ZIP failed"
zips=("$work"/package/*.zip)
[ -f "${zips[0]}" ] || abort "cpack made no ZIP"
echo "ZIP: $(basename "${zips[0]}"), $(du -k "${zips[0]}" | cut -f1) KiB"
mkdir "$work/unpacked"
unzip -q "${zips[0]}" -d "$work/unpacked" || abort "the ZIP does not unpack"
folders=("$work"/unpacked/*/)
[ ${#folders[@]} -eq 1 ] || abort "the ZIP holds more than one folder at its top"
folder=${folders[0]%/}

for file in dialdeck.exe dialdeck-demo.exe dialdeckctl.exe dialdeck-start.exe Qt6Core.dll \
    Qt6Gui.dll Qt6Widgets.dll platforms/qwindows.dll libstdc++-6.dll libgcc_s_seh-1.dll \
    libwinpthread-1.dll Items.itm default.itm multitap.txt itemindex.itm README.txt LICENSE.txt \
    THIRD-PARTY-NOTICES.txt LGPL-3.txt GPL-3.txt; do
    [ -f "$folder/$file" ] || fail "$file is missing"
done
for name in Items.itm default.itm multitap.txt; do
    cmp -s "$folder/$name" "$data/$name" || fail "$name differs from data/$name"
done
# dialdeck.exe started in the unpacked folder works the default assignment.
cmp -s "$folder/itemindex.itm" "$data/default.itm" || fail "itemindex.itm is not default.itm"

# Every DLL imported is in the folder or is one of Windows' own (the wine prefix's system32).
"$wine_run" cmd /c exit >/dev/null 2>&1  # makes the prefix, the first time
system32=${WINEPREFIX:-$HOME/.cache/dialdeck/wine}/drive_c/windows/system32
objdump=$(command -v x86_64-w64-mingw32-objdump || command -v objdump)
if [ -d "$system32" ] && [ -n "$objdump" ]; then
    while IFS= read -r -d '' binary; do
        for dll in $("$objdump" -p "$binary" | sed -n 's/^\s*DLL Name: //p'); do
            lower=${dll,,}
            [ -n "$(find "$folder" -maxdepth 1 -iname "$dll" -print -quit)" ] && continue
            [ -e "$system32/$lower" ] && continue
            case $lower in api-ms-win-*) continue ;; esac
            fail "$(basename "$binary") needs $dll, which is neither in the folder nor in Windows"
        done
    done < <(find "$folder" \( -iname '*.exe' -o -iname '*.dll' \) -print0)
fi
[ "$failures" -eq 0 ] || exit 1

# --- the programs, run from the folder under wine
display=:$((200 + ($$ + 150) % 300))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
for _ in $(seq 100); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
unset QT_QPA_PLATFORM WINEPATH
# Wine's word on a DLL it cannot load. (Without its platform plugin, Qt shows no window at all.)
export WINEDEBUG=-all,err+module

"$wine_run" "$folder/dialdeckctl.exe" --version >"$work/ctl.out" 2>"$work/ctl.err" ||
    abort "dialdeckctl.exe --version failed"
tr -d '\r' <"$work/ctl.out" | grep -q "^dialdeckctl " || abort "dialdeckctl.exe --version said no version"

mkdir "$work/demo"
cp "$folder/Items.itm" "$folder/default.itm" "$work/demo/"
cp "$folder/default.itm" "$work/demo/itemindex.itm"
# Waits up to 120 s for a visible window of the title given and prints its id.
await_window() {
    local id
    for _ in $(seq 1200); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}
started=$(date +%s%N)
(cd "$work/demo" && exec "$wine_run" "$folder/dialdeck-demo.exe" >"$work/demo.out" 2>"$work/demo.err") &
app=$!
await_window Dialdeck >/dev/null || abort "dialdeck-demo.exe showed no Dialdeck window"
echo "dialdeck-demo.exe: window after $(( ($(date +%s%N) - started) / 1000000 )) ms"
await_window "Virtual phone" >/dev/null || abort "dialdeck-demo.exe showed no Virtual phone window"
kill -0 "$app" 2>/dev/null || abort "dialdeck-demo.exe ended"
if grep -q '^err:module' "$work/demo.err"; then abort "wine could not load a DLL"; fi
kill "$app" 2>/dev/null
wait "$app" 2>/dev/null
app=

# dialdeck-start.exe (the installer's Start menu entry): the shipped files copied into the
# user's folder where missing, the user's own kept, and dialdeck.exe started there.
user=$work/user
mkdir "$user"
printf 'mine\r\n' >"$user/itemindex.itm"
touch -d '2001-01-01 00:00' "$user/itemindex.itm"  # a close with no edit writes nothing
"$wine_run" "$folder/dialdeck-start.exe" "Z:${user//\//\\}" >"$work/start.out" 2>"$work/start.err" ||
    abort "dialdeck-start.exe failed"
win=$(await_window Dialdeck) || abort "dialdeck-start.exe started no Dialdeck window"
cmp -s "$user/Items.itm" "$data/Items.itm" || fail "dialdeck-start.exe did not copy Items.itm"
cmp -s "$user/default.itm" "$data/default.itm" || fail "dialdeck-start.exe did not copy default.itm"
# File > Exit by mouse (keys typed with xdotool do not reach a window under wine): nothing was
# edited, so the user's file keeps its bytes and its time.
eval "$(xdotool getwindowgeometry --shell "$win")"
left=$(( (WIDTH - 395) / 2 ))
client=$(( HEIGHT - 585 - left ))
xdotool mousemove --window "$win" $((left + 16)) $((client - 10)) click 1
sleep 1
xdotool mousemove --window "$win" $((left + 30)) $((client + 12)) click 1
for _ in $(seq 100); do
    xdotool search --onlyvisible --name '^Dialdeck$' >/dev/null 2>&1 || break
    sleep 0.1
done
[ -z "$(find "$user/itemindex.itm" -newermt '2002-01-01')" ] ||
    fail "dialdeck.exe rewrote the user's itemindex.itm though nothing was edited"
[ "$(od -An -c "$user/itemindex.itm" | tr -d ' ')" = 'mine\r\n' ] ||
    fail "the user's itemindex.itm was changed"
"$wine_run" taskkill /f /im dialdeck.exe >/dev/null 2>&1

# dialdeck-start.exe copied alone runs (it is linked statically), and makes the folder named
# with its parents before it says that the shipped files are missing.
mkdir "$work/alone"
cp "$folder/dialdeck-start.exe" "$work/alone/"
deep=$work/new/user/folder
"$wine_run" "$work/alone/dialdeck-start.exe" "Z:${deep//\//\\}" >"$work/alone.out" 2>&1 &
alone=$!
await_window "Dialdeck did not start" >/dev/null ||
    fail "dialdeck-start.exe copied alone showed no message"
[ -d "$deep" ] || fail "dialdeck-start.exe did not make $deep with its parents"
"$wine_run" taskkill /f /im dialdeck-start.exe >/dev/null 2>&1
wait "$alone" 2>/dev/null

[ "$failures" -eq 0 ] || exit 1
echo "ok: the ZIP unpacks and its programs start with what it holds"
