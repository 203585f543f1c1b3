#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks it as a desktop would: the file tree, the
# desktop entry, the AppStream data, the MIME types, the man pages, and the installed
# zelto-render started from the prefix on a fresh account.
# Usage: install_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
id=org.zelto.Zelto

for tool in desktop-file-validate appstreamcli update-mime-database xmllint man; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (scripts/install-deps.sh installs it)"
        exit 77
    fi
done

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$prefix" >/dev/null

expected=(
    bin/zelto bin/zelto-render lib/zelto/libmuscroll.so
    share/zelto/zelto.html share/zelto/seed/MAIN.ZIM share/zelto/seed/MAIN.CLR
    share/zelto/seed/DEFAULT.CLR
    share/doc/zelto/README.md share/doc/zelto/copyright share/doc/zelto/changelog.gz
    share/applications/$id.desktop share/metainfo/$id.metainfo.xml share/mime/packages/$id.xml
    share/icons/hicolor/scalable/apps/$id.svg
    share/man/man1/zelto.1.gz share/man/man1/zelto-render.1.gz
    share/bash-completion/completions/zelto-render
)
for size in 16 22 24 32 48 64 128 256; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
done
for f in "${expected[@]}"; do
    [[ -f $prefix/$f ]] || fail "$f is not installed"
done
# Nothing but the programs in bin/: no module or help text beside them.
[[ $(ls "$prefix/bin") == $'zelto\nzelto-render' ]] || fail "bin/ holds: $(ls "$prefix/bin")"
for size in 16 22 24 32 48 64 128 256; do
    # PNG header: width and height at bytes 16..23, big-endian.
    dims=$(od -An -tx1 -j16 -N8 "$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png" | tr -d ' \n')
    [[ $dims == $(printf '%08x%08x' "$size" "$size") ]] || fail "icon ${size}x${size} is $dims"
done

desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop entry"
grep -q '^MimeType=.*application/x-zelto-image;' "$prefix/share/applications/$id.desktop" ||
    fail "desktop entry names no file types"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" || fail "metainfo"

xmllint --noout "$prefix/share/mime/packages/$id.xml" || fail "MIME XML"
out=$(update-mime-database -V "$prefix/share/mime" 2>&1) || fail "update-mime-database: $out"
if grep -Eiq 'warning|error|invalid' <<<"$out"; then
    fail "update-mime-database: $out"
fi
for t in image description colors; do
    grep -q "^application/x-zelto-$t\$" "$prefix/share/mime/types" || fail "type $t not known"
done
for g in zim ZIM dsc DSC clr CLR; do
    grep -q ":\*\.$g\$" "$prefix/share/mime/globs2" || fail "glob *.$g missing"
done
grep -q 'application/x-zelto-description' "$prefix/share/mime/magic" || fail "no description magic"

for page in zelto zelto-render; do
    text=$(MANWIDTH=80 man -l "$prefix/share/man/man1/$page.1.gz" 2>&1) || fail "man $page: $text"
    for section in NAME SYNOPSIS OPTIONS "EXIT STATUS"; do
        grep -q "^$section" <<<"$text" || fail "man $page has no $section"
    done
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' man --warnings -l "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [[ -z $warnings ]] || fail "man $page: $warnings"
done
# Every option of the help is in the page.
help=$("$prefix/bin/zelto-render" --help)
page=$(MANWIDTH=200 man -l "$prefix/share/man/man1/zelto-render.1.gz" 2>/dev/null)
for opt in $(grep -oE -- '--[a-z0-9-]+' <<<"$help" | sort -u); do
    grep -q -- "$opt" <<<"$page" || fail "zelto-render(1) lacks $opt"
done

# The installed zelto-render on a fresh account, away from the build tree and from any image
# directory: it sets up the image directory from the installed seeds and computes into it.
home=$work/home
mkdir -p "$home"
cd "$work"
# One version, the project's, from both programs; a wrong command line is refused with a hint.
for program in zelto zelto-render; do
    out=$(env -i PATH=/usr/bin:/bin HOME="$home" "$prefix/bin/$program" --version)
    [[ $out == "$program $version" ]] || fail "$program --version says: $out"
    status=0
    out=$(env -i PATH=/usr/bin:/bin HOME="$home" "$prefix/bin/$program" --no-such-option 2>&1) ||
        status=$?
    [[ $status -eq 2 && $out == *"unknown option --no-such-option"*"--help"* ]] ||
        fail "$program with an unknown option: status $status, $out"
done
env -i PATH=/usr/bin:/bin HOME="$home" "$prefix/bin/zelto" --help | grep -q 'NAME.png' ||
    fail "zelto --help names no file kinds"
cat >"$work/small.dsc" <<'DSC'
ULX -2.0
ULY 1.2
LRX 0.8
LRY -1.2
ITER 64
WIDTH 31
HEIGHT 17
IMAGEDESC SMALL
DSC
env -i PATH=/usr/bin:/bin HOME="$home" "$prefix/bin/zelto-render" --quiet "$work/small.dsc" ||
    fail "installed zelto-render could not compute"
images=$home/.local/share/zelto/c/ZELTO
for f in MAIN.ZIM MAIN.CLR DEFAULT.CLR SMALL.ZIM SMALL.CLR; do
    [[ -f $images/$f ]] || fail "$f not in the image directory"
done
cmp -s "$images/MAIN.ZIM" "$prefix/share/zelto/seed/MAIN.ZIM" || fail "MAIN.ZIM is not the seed"
echo "installed tree, desktop files and zelto-render checked in $prefix"
