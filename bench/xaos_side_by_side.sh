#!/usr/bin/env bash
# The same three views, 1280 x 1024, computed by XaoS (Debian package) and by zelto-render, in one
# run: on one core, and with every core busy.
#
#   bench/xaos_side_by_side.sh [path/to/zelto-render]    (default: build/dev/tools/zelto-render)
#
# XaoS's -render computes on one core whatever -threads says (its wall time equals its CPU
# time). So the comparison is made twice:
# - one core: one XaoS render against zelto-render --threads 1, in seconds;
# - every core: as many XaoS renders at once as there are cores, a frame each, against one
#   zelto-render frame on all cores, in frames a second.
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

# Wall seconds of `count` copies of a command run at once; "{}" in it becomes the copy's number.
seconds_parallel() { # count command...
    local count=$1 t0 t1 i pids=()
    shift
    t0=$(date +%s.%N)
    for ((i = 0; i < count; i++)); do
        "${@//\{\}/$i}" >/dev/null 2>&1 &
        pids+=($!)
    done
    for i in "${pids[@]}"; do wait "$i"; done
    t1=$(date +%s.%N)
    calc "$t1 - $t0"
}
zelto() { # threads: wall seconds of one frame of $work/VIEW.DSC
    rm -rf "$work/img" && mkdir -p "$work/img"
    local t
    t=$(seconds "$render" -q --image-dir "$work/img" --threads "$1" --checkpoint 0 \
        "$work/VIEW.DSC")
    [[ -s $work/img/VIEW.ZIM ]] || { echo "zelto-render wrote no image" >&2; exit 1; }
    echo "$t"
}

printf '%-14s %-9s %11s %11s %11s %9s %9s\n' view cores xaos xaos-r0 zelto ratio ratio-r0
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

    # One core each: seconds a frame.
    xs=$(cd "$work" && seconds xaos -render "$name-guess.xaf" -size 1280x1024 \
        -basename "$work/xg" -threads 1)
    x0=$(cd "$work" && seconds xaos -render "$name-0.xaf" -size 1280x1024 \
        -basename "$work/x0" -threads 1)
    zs=$(zelto 1)
    printf '%-14s %-9s %10.3fs %10.3fs %10.3fs %9.2f %9.2f\n' "$name" 1 "$xs" "$x0" "$zs" \
        "$(calc "$xs / $zs")" "$(calc "$x0 / $zs")"

    # Every core busy: frames a second.
    if ((all > 1)); then
        xs=$(cd "$work" && seconds_parallel "$all" xaos -render "$name-guess.xaf" \
            -size 1280x1024 -basename "$work/xg{}" -threads 1)
        x0=$(cd "$work" && seconds_parallel "$all" xaos -render "$name-0.xaf" \
            -size 1280x1024 -basename "$work/x0{}" -threads 1)
        zs=$(zelto "$all")
        xf=$(calc "$all / $xs")
        x0f=$(calc "$all / $x0")
        zf=$(calc "1 / $zs")
        printf '%-14s %-9s %9.3f/s %9.3f/s %9.3f/s %9.2f %9.2f\n' "$name" "all $all" "$xf" \
            "$x0f" "$zf" "$(calc "$zf / $xf")" "$(calc "$zf / $x0f")"
    fi
done
echo "1: seconds a frame on one core, ratio = XaoS time / Zelto time. all: frames a second with"
echo "every core busy: $all XaoS renders at once (a XaoS render uses one core whatever -threads"
echo "says) against one Zelto frame on $all threads, ratio = Zelto's frames a second / XaoS's."
echo "Above 1: Zelto faster. r0: XaoS with (range 0)."
echo "Not equal work: XaoS guesses solid areas (the inside of the set above all) and writes a"
echo "PNG; Zelto computes every pixel, exact to the plain loop, and writes its counts."
