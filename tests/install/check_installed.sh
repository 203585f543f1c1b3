#!/usr/bin/env bash
# The installed programs on a fresh account, away from the build tree and from any image
# directory: one version, the project's, from both; a wrong command line refused with a hint;
# zelto-render sets up the image directory from the installed seeds and computes into it.
# Used by install_test.sh on an installed tree and by scripts/package-test.sh on the package.
# Usage: check_installed.sh PREFIX VERSION
set -euo pipefail
prefix=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
home=$work/home
mkdir -p "$home" "$work/tmp"
cd "$work"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
run() { env -i PATH=/usr/bin:/bin HOME="$home" TMPDIR="$work/tmp" QT_QPA_PLATFORM=offscreen "$@"; }

for program in zelto zelto-render; do
    out=$(run "$prefix/bin/$program" --version)
    [[ $out == "$program $version" ]] || fail "$program --version says: $out"
    status=0
    out=$(run "$prefix/bin/$program" --no-such-option 2>&1) || status=$?
    [[ $status -eq 2 && $out == *"unknown option --no-such-option"*"--help"* ]] ||
        fail "$program with an unknown option: status $status, $out"
done
run "$prefix/bin/zelto" --help | grep -q 'NAME.png' || fail "zelto --help names no file kinds"
printf 'ULX -2.0\nULY 1.2\nLRX 0.8\nLRY -1.2\nITER 64\nWIDTH 31\nHEIGHT 17\nIMAGEDESC SMALL\n' \
    >small.dsc
run "$prefix/bin/zelto-render" --quiet --png small.dsc ||
    fail "installed zelto-render could not compute"
images=$home/.local/share/zelto/c/ZELTO
# The shipped examples compute, and a zoom between them (the README's) is accepted.
run "$prefix/bin/zelto-render" --quiet "$prefix/share/zelto/examples/wide.dsc" \
    "$prefix/share/zelto/examples/deep.dsc" || fail "the installed examples do not compute"
for f in WIDE.ZIM WIDE.CLR DEEP.ZIM DEEP.CLR; do
    [[ -f $images/$f ]] || fail "example image $f not computed"
done
mkdir "$work/movie"
run "$prefix/bin/zelto-render" --quiet --image-dir "$work/movie" --zoom-frames 3 \
    "$prefix/share/zelto/examples/wide.dsc" "$prefix/share/zelto/examples/deep.dsc" ||
    fail "no zoom between the installed examples"
[[ -f $work/movie/WIDE0002.ZIM ]] || fail "the zoom's last frame is missing"
for f in MAIN.ZIM MAIN.CLR DEFAULT.CLR SMALL.ZIM SMALL.CLR SMALL.png; do
    [[ -f $images/$f ]] || fail "$f not in the image directory"
done
cmp -s "$images/MAIN.ZIM" "$prefix/share/zelto/seed/MAIN.ZIM" || fail "MAIN.ZIM is not the seed"
