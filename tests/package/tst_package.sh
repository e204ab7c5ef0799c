#!/usr/bin/env bash
# The Debian package, as CPack makes it from the install rules: its files, its
# dependencies, lintian's verdict, a manual page that renders without warnings and
# lists exactly the options that --help prints.
# usage: tst_package.sh PROGRAM BUILD_DIR
set -euo pipefail
program=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
checks=0
failures=0
# check DESCRIPTION COMMAND...: runs one check, counted.
check() {
    local what=$1
    shift
    checks=$((checks + 1))
    "$@" || { echo "FAIL: $what"; failures=$((failures + 1)); }
}

(cd "$build" && cpack -G DEB -B "$work" > "$work/cpack.log") || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/orrindale_*_*.deb)

listing=$(dpkg-deb -c "$deb")
files=$(awk '{print $6}' <<< "$listing")
for wanted in ./usr/bin/orrindale ./usr/lib/orrindale/orrindale \
    ./usr/share/applications/orrindale.desktop \
    ./usr/share/icons/hicolor/64x64/apps/orrindale.png \
    ./usr/share/man/man1/orrindale.1.gz ./usr/share/bash-completion/completions/orrindale \
    ./usr/share/doc/orrindale/copyright ./usr/share/doc/orrindale/changelog.gz; do
    check "the package holds $wanted" grep -qxF "$wanted" <<< "$files"
done
check "usr/bin/orrindale is a link to the program" \
    grep -q ' ./usr/bin/orrindale -> ../lib/orrindale/orrindale$' <<< "$listing"

depends=$(dpkg-deb -f "$deb" Depends)
for wanted in libreoffice-calc libqt6widgets6 libuno-cppu3; do
    check "Depends names $wanted ($depends)" grep -q "$wanted" <<< "$depends"
done

verdict=$(lintian "$deb" 2>&1 | grep -v 'running with root privileges' || true)
[ -z "$verdict" ] || echo "lintian: $verdict"
check "lintian reports no error" test -z "$(grep '^E:' <<< "$verdict")"

dpkg-deb -x "$deb" "$work/root"
page=$work/root/usr/share/man/man1/orrindale.1.gz
warnings=$(LC_ALL=C MANWIDTH=80 man --warnings -l "$page" 2>&1 > "$work/page.txt")
check "the manual page renders without warnings ($warnings)" test -z "$warnings"
check "the manual page has a synopsis" grep -q '^SYNOPSIS' "$work/page.txt"

# The options as the page's source writes them (the rendered text may hyphenate them).
options() { sed 's/\\-/-/g' | grep -o -- '--[a-z][a-z-]*' | sort -u; }
help=$("$program" --help | options)
manual=$(zcat "$page" | options)
check "--help and the manual page list the same options:
$(diff <(echo "$help") <(echo "$manual") || true)" test "$help" = "$manual"

check "the completion is valid Bash" \
    bash -n "$work/root/usr/share/bash-completion/completions/orrindale"
check "the completion offers every option" test "$(grep -o -- '--[a-z][a-z-]*' \
    "$work/root/usr/share/bash-completion/completions/orrindale" | sort -u)" = "$help"

echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
