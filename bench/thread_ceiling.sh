#!/usr/bin/env bash
# How close N compute threads come to what the machine gives N independent programs: each view
# (1280 x 1024) is computed by zelto-render on one thread, on N threads, and as N one-thread
# runs at once (N copies of the image); prints the wall seconds and the speed-ups over one
# thread. The N copies at once are the machine's own ceiling for N-fold work: shared cores,
# caches and clock rates slow each of them down, whatever the program.
#
#   bench/thread_ceiling.sh [path/to/zelto-render [N]]   (defaults: build/dev/tools/zelto-render,
#                                                         the number of cores)
set -euo pipefail

render=${1:-build/dev/tools/zelto-render}
[[ -x $render ]] || { echo "no zelto-render at $render (build first)" >&2; exit 2; }
render=$(readlink -f "$render")
n=${2:-$(nproc)}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name | depth | left | top | right | bottom
views=(
    "boundary-zoom|5000|-0.750|0.109|-0.740|0.101"
    "deep-zoom|20000|-0.74364388703715873|0.13182590420531198|-0.74364388703705873|0.13182590420523198"
)

seconds() {
    local start end
    start=$(date +%s.%N)
    "$@"
    end=$(date +%s.%N)
    awk "BEGIN { printf \"%.2f\", $end - $start }"
}

describe() {  # view-name depth l t r b image-name
    cat <<EOF
ULX $3
ULY $4
LRX $5
LRY $6
ITER $2
WIDTH 1280
HEIGHT 1024
RANGE 0 100 HIS REDTOGREEN (255,0,0)-(0,0,255)
BAND 0 $(($2 - 1)) 1 0 (0) CONCATENATE
IMAGEDESC $7
EOF
}

copies() {
    local pids=() i
    for ((i = 1; i <= n; i++)); do
        "$render" --quiet --threads 1 --image-dir "$work/img" "$work/C$i.dsc" &
        pids+=($!)
    done
    for i in "${pids[@]}"; do wait "$i"; done
}

printf '%-14s %9s %9s %12s %10s %10s %8s\n' view "1 thr s" "$n thr s" "$n copies s" \
    "speed-up" ceiling share
for v in "${views[@]}"; do
    IFS='|' read -r name depth l t r b <<<"$v"
    mkdir -p "$work/img"
    describe "$name" "$depth" "$l" "$t" "$r" "$b" V >"$work/V.dsc"
    for ((i = 1; i <= n; i++)); do
        describe "$name" "$depth" "$l" "$t" "$r" "$b" "C$i" >"$work/C$i.dsc"
    done
    one=$(seconds "$render" --quiet --threads 1 --image-dir "$work/img" "$work/V.dsc")
    rm -f "$work/img"/*
    many=$(seconds "$render" --quiet --threads "$n" --image-dir "$work/img" "$work/V.dsc")
    rm -f "$work/img"/*
    together=$(seconds copies)
    rm -f "$work/img"/*
    awk -v name="$name" -v one="$one" -v many="$many" -v together="$together" -v n="$n" \
        'BEGIN { s = one / many; c = one * n / together;
                 printf "%-14s %9.2f %9.2f %12.2f %10.2f %10.2f %7.0f%%\n",
                        name, one, many, together, s, c, 100 * s / c }'
done
echo "speed-up: one thread's time / $n threads'; ceiling: the same for $n copies at once;"
echo "share: the speed-up as a part of the ceiling."
