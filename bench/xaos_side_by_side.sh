#!/usr/bin/env bash
# The same three views, 1280 x 1024, computed by XaoS (Debian package) and by zelto-render, on one
# thread and on all threads, in one run; prints wall times and ratios (XaoS time / Zelto time:
# above 1, Zelto is faster).
#
#   bench/xaos_side_by_side.sh [path/to/zelto-render]    (default: build/dev/tools/zelto-render)
#
# The work is not the same, and the output says where:
# - XaoS guesses: solid guessing fills areas whose border is one colour without computing them
#   (most of the inside of the set). It runs once as it comes and once with (range 0), its
#   smallest guessing range; even then it may guess, so the inside may cost it less than it
#   costs Zelto, which computes every pixel and stops a point only on an exact return of its
#   orbit.
# - XaoS writes a PNG of colours; Zelto writes the counts (.ZIM) and its colour table.
# - Both compute in long double on x86-64; only Zelto promises counts bit-identical to the plain
#   one-pixel loop.
set -euo pipefail

render=${1:-build/dev/tools/zelto-render}
[[ -x $render ]] || { echo "no zelto-render at $render (build first)" >&2; exit 2; }
render=$(readlink -f "$render")

if ! command -v xaos >/dev/null; then
    sudo=()
    [[ $(id -u) -eq 0 ]] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq xaos >/dev/null
fi
export QT_QPA_PLATFORM=offscreen

all=$(nproc)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name | depth | centre x | centre y | width (the height follows from 1280 x 1024)
views=(
    "full-set|16384|-0.75|0|2.5"
    "boundary-zoom|5000|-0.745|0.105|0.01"
    "deep-zoom|20000|-0.743643887037158704752|0.131825904205311970493|1e-13"
)

calc() { awk "BEGIN { printf \"%.25g\", $1 }"; }
seconds() { # command...: wall seconds of one run
    local t0 t1
    t0=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    t1=$(date +%s.%N)
    calc "$t1 - $t0"
}

printf '%-14s %7s %10s %10s %10s %9s %9s\n' view threads "xaos s" "xaos-r0 s" "zelto s" ratio \
    ratio-r0
for v in "${views[@]}"; do
    IFS='|' read -r name depth cx cy w <<<"$v"
    h=$(calc "$w * 1024 / 1280")
    for range in guess 0; do
        {
            echo "(initstate)"
            echo "(formula 'mandel)"
            echo "(maxiter $depth)"
            [[ $range == 0 ]] && echo "(range 0)"
            echo "(view $cx $cy $w $h)"
        } >"$work/$name-$range.xaf"
    done
    # The corners in decimal to 21 places (awk's doubles would lose the deep zoom).
    read -r ulx uly lrx lry < <(python3 -c "
from decimal import Decimal as D, getcontext
getcontext().prec = 40
cx, cy, w = D('$cx'), D('$cy'), D('$w')
h = w * 1024 / 1280
print(*('%.21f' % v for v in (cx - w / 2, cy + h / 2, cx + w / 2, cy - h / 2)))")
    cat >"$work/VIEW.DSC" <<EOF
ULX $ulx
ULY $uly
LRX $lrx
LRY $lry
ITER $depth
WIDTH 1280
HEIGHT 1024
RANGE 0 236 HIS REDTOGREEN (255,0,0)-(0,0,255)
BAND 0 255 1 0 (0,1) CONCATENATE
IMAGEDESC VIEW
EOF
    for n in 1 "$all"; do
        rm -rf "$work/img" && mkdir -p "$work/img"
        xs=$(cd "$work" && seconds xaos -render "$name-guess.xaf" -size 1280x1024 \
            -basename "$work/xg" -threads "$n")
        x0=$(cd "$work" && seconds xaos -render "$name-0.xaf" -size 1280x1024 \
            -basename "$work/x0" -threads "$n")
        zs=$(seconds "$render" -q --image-dir "$work/img" --threads "$n" --checkpoint 0 \
            "$work/VIEW.DSC")
        [[ -s $work/img/VIEW.ZIM ]] || { echo "zelto-render wrote no image for $name" >&2; exit 1; }
        printf '%-14s %7s %10.3f %10.3f %10.3f %9.2f %9.2f\n' "$name" "$n" "$xs" "$x0" "$zs" \
            "$(calc "$xs / $zs")" "$(calc "$x0 / $zs")"
    done
done
echo "ratio: XaoS time / Zelto time (above 1: Zelto faster); r0: XaoS with (range 0)."
echo "Not equal work: XaoS guesses solid areas (the inside of the set above all) and writes a"
echo "PNG; Zelto computes every pixel, exact to the plain loop, and writes its counts."
