#!/usr/bin/env bash
# The RPM as a Fedora packager checks it: made by cpack from BUILD_DIR, rpmlint with
# packaging/rpm/rpmlint.toml (no error, no warning), its metadata, the Requires that rpm's own
# dependency finder gives, and no folder owned but Dialdeck's own.
# Usage: rpm_test.sh BUILD_DIR SOURCE_DIR
set -u
build=$1 source=$2
for tool in rpm rpmbuild rpmlint; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $1"
    failures=$((failures + 1))
}

cpack -G RPM --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || {
    tail -n 20 "$work/cpack.log"
    echo "FAIL: cpack -G RPM"
    exit 1
}
package=$(ls "$work"/*.rpm 2>/dev/null | head -n 1)
[ -n "$package" ] || { echo "FAIL: cpack made no RPM"; exit 1; }
echo "package: $(basename "$package")"
[[ $(basename "$package") =~ ^dialdeck-[0-9.]+-[0-9]+\.x86_64\.rpm$ ]] ||
    fail "the file name is not NAME-VERSION-RELEASE.ARCH.rpm: $(basename "$package")"

rpmlint -c "$source/packaging/rpm/rpmlint.toml" "$package" >"$work/rpmlint.log" 2>&1
sed -n '/checks:/,$p' "$work/rpmlint.log" | sed '1d'
grep -q ' 0 errors, 0 warnings' "$work/rpmlint.log" || fail "rpmlint reports errors or warnings"

query() { rpm -qp --qf "$1" "$package" 2>/dev/null; }
[ "$(query '%{LICENSE}')" = MIT ] || fail "License: $(query '%{LICENSE}')"
[[ $(query '%{URL}') == https://* ]] || fail "URL: $(query '%{URL}')"
[[ $(query '%{SUMMARY}') =~ ^[A-Z] ]] || fail "Summary: $(query '%{SUMMARY}')"
query '%{DESCRIPTION}' | grep -q 'CPack' && fail "the description is CPack's"
for library in libQt6Widgets.so.6 libusb-1.0.so.0 libudev.so.1; do
    rpm -qpR "$package" 2>/dev/null | grep -q "^$library" || fail "no Requires on $library"
done
# The folders the package owns: Dialdeck's own, and the build-id links' that rpm adds to
# every package.
owned=$(query '[%{FILEMODES:perms} %{FILENAMES}\n]' | sed -n 's/^d[^ ]* //p' |
    grep -v -e '^/usr/share/dialdeck$' -e '^/usr/share/doc/dialdeck$' -e '^/usr/lib/\.build-id' |
    tr '\n' ' ')
[ -z "$owned" ] || fail "the package owns folders that are not Dialdeck's: $owned"
for file in /usr/bin/dialdeck /usr/bin/dialdeckctl /usr/lib/udev/rules.d/70-dialdeck.rules \
    /usr/share/man/man1/dialdeckctl.1.gz /usr/share/doc/dialdeck/LICENSE; do
    query '[%{FILENAMES}\n]' | grep -qx "$file" || fail "the package lacks $file"
done

[ "$failures" -eq 0 ] || exit 1
echo "ok: the RPM, rpmlint-clean"
