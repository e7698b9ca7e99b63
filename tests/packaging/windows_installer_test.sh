#!/usr/bin/env bash
# The Windows installer as a user runs it, under wine in a fresh prefix: made by cpack,
# installed silently; then the Start menu entry, the uninstaller's entry in Windows' list of
# programs (with the size, the folder and the home page), no itemindex.itm in the program
# folder (the ZIP's alone), dialdeckctl.exe found by a command window and through App Paths,
# dialdeck-start.exe from the installed folder starting Dialdeck in the user's
# %APPDATA%\Dialdeck, and the uninstaller removing the program folder, its App Paths entry and
# its PATH entry while the user's folder and its itemindex.itm stay. The installer is a 64-bit program (packaging/Windows.cmake),
# so wine needs no 32-bit part.
# Usage: windows_installer_test.sh BUILD_DIR DATA_DIR CPACK HOMEPAGE
set -u
build=$1
data=$2
cpack=$3
homepage=$4
for tool in wine wineserver Xvfb xdotool makensis; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
cleanup() {
    wineserver -k >/dev/null 2>&1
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
abort() {
    echo "FAIL: $1"
    for file in "$work"/*.out; do
        [ -s "$file" ] && { echo "--- $(basename "$file")"; tail -n 30 "$file"; }
    done
    exit 1
}
seconds() { echo "$(( ($(date +%s%N) - started) / 1000000000 )) s"; }

started=$(date +%s%N)
"$cpack" -G NSIS --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.out" 2>&1 ||
    abort "cpack -G NSIS failed"
installers=("$work"/package/*.exe)
[ -f "${installers[0]}" ] || abort "cpack made no installer"
installer=${installers[0]}
echo "installer: $(basename "$installer"), $(du -k "$installer" | cut -f1) KiB, made in $(seconds)"

display=:$((200 + ($$ + 40) % 300))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
for _ in $(seq 100); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

started=$(date +%s%N)
wine wineboot --init >"$work/wineboot.out" 2>&1 || abort "wineboot failed"
wineserver -w
echo "fresh prefix: $(seconds)"
drive_c=$WINEPREFIX/drive_c
user_folder=$(find "$drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)
appdata=$user_folder/AppData/Roaming/Dialdeck

environment_key='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
system_path() {
    wine reg query "$environment_key" /v Path 2>/dev/null | tr -d '\r' |
        sed -n 's/^ *Path *REG_[A-Z_]* *//p'
}
path_before=$(system_path)

# --- silent install
started=$(date +%s%N)
wine "$installer" /S >"$work/install.out" 2>&1 || abort "the installer failed"
wineserver -w
echo "installed in $(seconds)"
installed=$drive_c/Program\ Files/Dialdeck
[ -f "$installed/dialdeck-start.exe" ] || abort "nothing was installed into C:\\Program Files\\Dialdeck"
for file in dialdeck.exe dialdeck-demo.exe dialdeckctl.exe Items.itm default.itm README.txt \
    LICENSE.txt THIRD-PARTY-NOTICES.txt Uninstall.exe; do
    [ -f "$installed/$file" ] || fail "the installed folder lacks $file"
done
[ ! -e "$installed/itemindex.itm" ] ||
    fail "the installer put an itemindex.itm into Program Files, where no user can save it"

# The Start menu entry runs the launcher.
links=$(find "$drive_c" -path '*Start Menu/Programs*' -iname 'Dialdeck.lnk' 2>/dev/null)
[ -n "$links" ] || fail "no Start menu entry Dialdeck.lnk"
while IFS= read -r link; do
    { strings -a "$link"; strings -el "$link"; } 2>/dev/null | grep -qi 'dialdeck-start.exe' ||
        fail "the Start menu entry does not run dialdeck-start.exe"
done <<<"$links"

# The uninstaller's entry in the list of programs (32-bit or 64-bit registry view).
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Dialdeck'
registry() {
    wine reg query "$uninstall_key" /v "$1" /reg:"$2" 2>/dev/null | tr -d '\r' |
        sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
}
entry=
for view in 32 64; do
    entry=$(registry UninstallString "$view")
    [ -n "$entry" ] && { display_name=$(registry DisplayName "$view"); break; }
done
[ -n "$entry" ] || fail "no uninstaller entry under $uninstall_key"
grep -qi 'Uninstall.exe' <<<"$entry" || fail "the uninstaller entry names no Uninstall.exe: $entry"
grep -q 'Dialdeck' <<<"${display_name:-}" || fail "the uninstaller entry's name is '${display_name:-}'"
location=$(registry InstallLocation "${view:-64}")
[ "$location" = 'C:\Program Files\Dialdeck' ] || fail "the uninstaller entry's InstallLocation is '$location'"
[ "$(registry URLInfoAbout "${view:-64}")" = "$homepage" ] ||
    fail "the uninstaller entry's URLInfoAbout is '$(registry URLInfoAbout "${view:-64}")'"
size=$(registry EstimatedSize "${view:-64}")
kib=$(du -sk "$installed" | cut -f1)
[ -n "$size" ] && [ $((size)) -gt $((kib / 2)) ] && [ $((size)) -lt $((kib * 2)) ] ||
    fail "the uninstaller entry's EstimatedSize is '$size', the folder holds $kib KiB"

# dialdeckctl.exe from a command window in another folder, and through App Paths.
app_path_key='HKLM\Software\Microsoft\Windows\CurrentVersion\App Paths\dialdeckctl.exe'
app_path=$(wine reg query "$app_path_key" /ve /reg:64 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *(Default) *REG_SZ *//p')
[ "$app_path" = 'C:\Program Files\Dialdeck\dialdeckctl.exe' ] ||
    fail "App Paths names '$app_path' for dialdeckctl.exe"
[ "$(system_path)" = "$path_before;C:\Program Files\Dialdeck" ] ||
    fail "the PATH is '$(system_path)', not the one before with the program folder added"
version=$(cd "$work" && wine cmd /c "dialdeckctl --version" 2>/dev/null | tr -d '\r')
grep -q 'dialdeckctl' <<<"$version" || fail "a command window does not find dialdeckctl: '$version'"

# --- the launcher, from the installed folder, in the user's folder
wine "C:\\Program Files\\Dialdeck\\dialdeck-start.exe" >"$work/start.out" 2>&1 ||
    fail "dialdeck-start.exe failed"
for _ in $(seq 1200); do
    xdotool search --onlyvisible --name '^Dialdeck$' >/dev/null 2>&1 && break
    sleep 0.1
done
xdotool search --onlyvisible --name '^Dialdeck$' >/dev/null 2>&1 ||
    fail "dialdeck-start.exe showed no Dialdeck window"
for name in Items.itm default.itm; do
    cmp -s "$appdata/$name" "$data/$name" || fail "%APPDATA%\\Dialdeck\\$name is not the shipped one"
done
cmp -s "$appdata/itemindex.itm" "$data/default.itm" ||
    fail "%APPDATA%\\Dialdeck\\itemindex.itm is not the default assignment"
wine taskkill /f /im dialdeck.exe >/dev/null 2>&1
wineserver -w
[ -f "$appdata/itemindex.itm" ] || abort "%APPDATA%\\Dialdeck\\itemindex.itm is gone"
printf 'mine\r\n' >"$appdata/itemindex.itm"

# --- silent uninstall: the program folder goes, the user's folder stays as it was
started=$(date +%s%N)
wine "C:\\Program Files\\Dialdeck\\Uninstall.exe" /S >"$work/uninstall.out" 2>&1 ||
    fail "the uninstaller failed"
wineserver -w  # the uninstaller runs on from a copy of itself
echo "uninstalled in $(seconds)"
[ ! -e "$installed" ] || fail "the uninstaller left $(find "$installed" | sed "s|$drive_c|C:|" | tr '\n' ' ')"
[ -z "$(find "$drive_c" -path '*Start Menu/Programs*' -iname 'Dialdeck*' 2>/dev/null)" ] ||
    fail "the uninstaller left the Start menu entry"
[ -z "$(registry UninstallString 32)$(registry UninstallString 64)" ] ||
    fail "the uninstaller left its entry in the list of programs"
wine reg query "$app_path_key" /reg:64 >/dev/null 2>&1 && fail "the uninstaller left the App Paths entry"
[ "$(system_path)" = "$path_before" ] || fail "the uninstaller left the PATH as '$(system_path)'"
[ "$(od -An -c "$appdata/itemindex.itm" 2>/dev/null | tr -d ' ')" = 'mine\r\n' ] ||
    fail "the uninstaller changed or removed %APPDATA%\\Dialdeck\\itemindex.itm"

# A PATH longer than the installer's strings hold is left as it is by the install and the
# uninstall, never cut.
long_path="$path_before$(printf ';C:\\Tools\\%04d' $(seq 1 120))"
wine reg add "$environment_key" /v Path /t REG_EXPAND_SZ /d "$long_path" /f >/dev/null 2>&1
wineserver -w
wine "$installer" /S >"$work/install-long.out" 2>&1 || fail "the installer failed beside a long PATH"
wineserver -w
[ "$(system_path)" = "$long_path" ] || fail "the install changed a long PATH (${#long_path} characters)"
wine "C:\\Program Files\\Dialdeck\\Uninstall.exe" /S >"$work/uninstall-long.out" 2>&1
wineserver -w
[ "$(system_path)" = "$long_path" ] || fail "the uninstall changed a long PATH"

[ "$failures" -eq 0 ] || exit 1
echo "ok: the installer installs, starts Dialdeck in the user's folder, and uninstalls"
