#!/usr/bin/env bash
# Reads back from the built Windows programs what Explorer, the taskbar and the file's
# properties show, and what Windows reads before the program starts: the icon (16, 32, 48 and
# 256 px), the version (product name, file description and version, copyright line) and the
# manifest (common controls 6, per-monitor DPI awareness, the supported Windows versions).
# dialdeck-start.exe, which must run copied alone, imports no DLL of the mingw runtime.
# Usage: windows_resources_test.sh VERSION OBJDUMP PROGRAM.exe|DESCRIPTION...
set -u
version=$1
objdump=$2
shift 2
for tool in wrestool icotool strings; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool (icoutils, binutils) is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $1"
    failures=$((failures + 1))
}

for entry in "$@"; do
    program=${entry%%|*}
    description=${entry#*|}
    name=$(basename "$program")
    [ -f "$program" ] || { fail "$name is not built"; continue; }

    # The icon group Explorer shows: the first one.
    if wrestool -x --type=14 "$program" >"$work/icon.ico" 2>/dev/null && [ -s "$work/icon.ico" ]; then
        sizes=$(icotool -l "$work/icon.ico" | sed -n 's/.*--width=\([0-9]*\).*/\1/p' | sort -n | tr '\n' ' ')
        [ "$sizes" = "16 32 48 256 " ] || fail "$name: icon sizes '$sizes', not 16 32 48 256"
    else
        fail "$name has no icon"
    fi

    # The version: its strings are UTF-16, one after another as name, value.
    wrestool -x --raw --type=16 "$program" >"$work/version" 2>/dev/null
    strings -el "$work/version" >"$work/version.txt"
    value() { grep -A1 -x "$1" "$work/version.txt" | sed -n 2p; }
    [ "$(value ProductName)" = Dialdeck ] || fail "$name: ProductName '$(value ProductName)'"
    [ "$(value FileDescription)" = "$description" ] ||
        fail "$name: FileDescription '$(value FileDescription)', not '$description'"
    for field in FileVersion ProductVersion; do
        [ "$(value $field)" = "$version" ] || fail "$name: $field '$(value $field)', not '$version'"
    done
    [ "$(value OriginalFilename)" = "$name" ] || fail "$name: OriginalFilename '$(value OriginalFilename)'"
    value LegalCopyright | grep -q "^Copyright (c) [0-9]\{4\} " ||
        fail "$name: LegalCopyright '$(value LegalCopyright)'"
    # The binary part too: FILEVERSION a.b.c.0 (VS_FIXEDFILEINFO after its signature).
    IFS=. read -r major minor patch <<<"$version"
    fixed=$(od -An -tx1 -v "$work/version" | tr -d ' \n' | grep -o 'bd04effe.\{32\}')
    # FILEVERSION as two little-endian words: (major << 16 | minor), (patch << 16).
    ms=$(printf '%08x' $(( (major << 16) | minor )))
    ls=$(printf '%08x' $(( patch << 16 )))
    le() { echo "${1:6:2}${1:4:2}${1:2:2}${1:0:2}"; }
    [ "${fixed:16:16}" = "$(le "$ms")$(le "$ls")" ] || fail "$name: FILEVERSION is not $version.0"

    # The manifest, resource 1 of type 24 as Windows looks for it.
    if wrestool -x --raw --type=24 --name=1 "$program" >"$work/manifest.xml" 2>/dev/null &&
        [ -s "$work/manifest.xml" ]; then
        for want in 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' \
            '>PerMonitorV2' '>true/pm<' 'level="asInvoker"' \
            'supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"' \
            'supportedOS Id="{1f676c76-80e1-4239-95bb-83d0f6d0da78}"'; do
            tr '\n' ' ' <"$work/manifest.xml" | tr -s ' ' | grep -qF "$want" ||
                fail "$name: the manifest lacks $want"
        done
        if command -v xmllint >/dev/null; then
            xmllint --noout "$work/manifest.xml" 2>/dev/null || fail "$name: the manifest is not well-formed XML"
        fi
    else
        fail "$name has no manifest"
    fi

    if [ "$name" = dialdeck-start.exe ]; then
        for dll in $("$objdump" -p "$program" | sed -n 's/^\s*DLL Name: //p'); do
            case ${dll,,} in
                libstdc++*|libgcc*|libwinpthread*|qt6*) fail "$name needs $dll: it is not static" ;;
            esac
        done
    fi
done
[ "$failures" -eq 0 ] || exit 1
echo "ok: $# programs carry their icon, version and manifest"
