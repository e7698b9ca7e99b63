#!/usr/bin/env bash
# debian/ against what it restates: its Build-Depends are the packages scripts/install-deps.sh
# installs to build and test Dialdeck (debhelper aside), its version and date are the project's
# and the release's, its Homepage is Dialdeck's home page.
# Usage: debian_test.sh SOURCE_DIR VERSION RELEASE_DATE HOMEPAGE
set -u
source=$1 version=$2 date=$3 homepage=$4
failures=0
fail() {
    echo "FAIL: $1"
    failures=$((failures + 1))
}

# The names in the build=( ... ) list of install-deps.sh, and those of Build-Depends.
wanted=$(sed -n '/^build=(/,/^)/p' "$source/scripts/install-deps.sh" | sed '1d;$d' | tr -s ' ' '\n' |
    sed '/^$/d' | sort)
given=$(sed -n '/^Build-Depends:/,/^[A-Z]/p' "$source/debian/control" | sed '$d' |
    sed 's/^Build-Depends://' | tr ',' '\n' | sed 's/[(<].*//; s/^ *//; s/ *$//' |
    sed '/^$/d; /^debhelper-compat$/d' | sort)
[ -n "$wanted" ] || fail "no build=( ... ) list in scripts/install-deps.sh"
missing=$(comm -23 <(echo "$wanted") <(echo "$given") | tr '\n' ' ')
extra=$(comm -13 <(echo "$wanted") <(echo "$given") | tr '\n' ' ')
[ -z "$missing" ] || fail "debian/control's Build-Depends lack what scripts/install-deps.sh installs: $missing"
[ -z "$extra" ] || fail "debian/control's Build-Depends name what scripts/install-deps.sh does not: $extra"

first=$(head -n 1 "$source/debian/changelog")
[ "$first" = "dialdeck ($version) unstable; urgency=medium" ] ||
    fail "debian/changelog's entry is not for version $version: $first"
grep -q "^ -- .*  $date\$" "$source/debian/changelog" ||
    fail "debian/changelog's entry is not of the release's date, $date"
grep -qx "Homepage: $homepage" "$source/debian/control" ||
    fail "debian/control's Homepage is not $homepage"

[ "$failures" -eq 0 ] || exit 1
echo "ok: debian/ agrees with scripts/install-deps.sh and the project"
