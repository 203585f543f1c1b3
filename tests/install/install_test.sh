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
# Temporaries of the programs run here stay in the test's own folder.
mkdir "$work/tmp"
export TMPDIR=$work/tmp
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
    share/zelto/examples/wide.dsc share/zelto/examples/deep.dsc
    share/doc/zelto/README.md share/doc/zelto/copyright share/doc/zelto/changelog.gz
    share/applications/$id.desktop share/metainfo/$id.metainfo.xml share/mime/packages/$id.xml
    share/icons/hicolor/scalable/apps/$id.svg
    share/man/man1/zelto.1.gz share/man/man1/zelto-render.1.gz
    share/bash-completion/completions/zelto-render
)
for f in "${expected[@]}"; do
    [[ -f $prefix/$f ]] || fail "$f is not installed"
done
# Nothing but the programs in bin/: no module or help text beside them.
[[ $(ls "$prefix/bin") == $'zelto\nzelto-render' ]] || fail "bin/ holds: $(ls "$prefix/bin")"
for size in 16 22 24 32 48 64 128 256; do
    icon=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
    [[ -f $icon ]] || fail "${icon#"$prefix/"} is not installed"
    # PNG header: width and height at bytes 16..23, big-endian.
    dims=$(od -An -tx1 -j16 -N8 "$icon" | tr -d ' \n')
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
help=$("$prefix/bin/zelto-render" --help)
page=$(MANWIDTH=200 man -l "$prefix/share/man/man1/zelto-render.1.gz" 2>/dev/null)
# Every option of the help is in the page, the README's table and the shell completion.
# The words the completion offers for a dash.
completion=$(sed -n "/compgen -W '/,/'/p" "$prefix/share/bash-completion/completions/zelto-render")
readme=$prefix/share/doc/zelto/README.md
for opt in $(grep -oE -- '--[a-z0-9-]+' <<<"$help" | sort -u); do
    grep -q -- "$opt" <<<"$page" || fail "zelto-render(1) lacks $opt"
    grep -q -- "^| .*\`$opt[ \`]" "$readme" || fail "the README's table of options lacks $opt"
    grep -qw -- "$opt" <<<"$completion" || fail "the completion lacks $opt"
done
# The help's ways of calling the program are the page's, word for word.
synopsis=$(sed -n '/^SYNOPSIS/,/^[A-Z]/s/^ *//p' <<<"$page")
while read -r usage; do
    grep -qxF -- "$usage" <<<"$synopsis" || fail "zelto-render(1)'s synopsis lacks: $usage"
done < <(sed -n 's/^\(Usage:\)\? *\(zelto-render \)/\2/p' <<<"$help")

# Each option is one item of OPTIONS: a second item for one option is text that can disagree.
for name in zelto zelto-render; do
    text=$(MANWIDTH=200 man -l "$prefix/share/man/man1/$name.1.gz" 2>/dev/null)
    items=$(sed -n '/^OPTIONS/,/^[A-Z]/p' <<<"$text" | grep -oE '^ {7}(-[a-z], )?--[a-z0-9-]+' |
        grep -oE -- '--[a-z0-9-]+' | sort)
    [[ -n $items ]] || fail "$name(1) lists no options"
    twice=$(uniq -d <<<"$items")
    [[ -z $twice ]] || fail "$name(1) lists these options more than once: $twice"
done

# The installed programs on a fresh account.
bash "$(dirname "$0")/check_installed.sh" "$prefix" "$version"
echo "installed tree, desktop files and zelto-render checked in $prefix"
