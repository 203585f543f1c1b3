#!/usr/bin/env bash
# What each image size costs: zelto-render computes the full set at depth 256 at each size
# (and 1920 x 1080 supersampled 4 x 4, and 16384 x 16384 of a region off the real axis) with the
# RGB PNG, and prints the seconds, the peak resident memory (/usr/bin/time) and the files'
# sizes. The goal: memory bounded by rows, a 16384 x 16384 image under 64 MB. The full set is
# symmetric about the real axis: the job keeps the rows of its upper half that the lower half
# copies, up to 40 MB, which the off-axis region does not need.
#
#   bench/wide_memory.sh [path/to/zelto-render [THREADS]]   (defaults: build/dev/tools/zelto-render,
#                                                            6 threads)
set -euo pipefail

render=${1:-build/dev/tools/zelto-render}
[[ -x $render ]] || { echo "no zelto-render at $render (build first)" >&2; exit 2; }
render=$(readlink -f "$render")
threads=${2:-6}
[[ -x /usr/bin/time ]] || { echo "needs /usr/bin/time (Debian: time)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data

printf '%-32s %8s %10s %14s\n' size seconds "peak RSS" ".ZIM bytes"
for size in "1920 1080 1 full" "3840 2160 1 full" "7680 4320 1 full" "16384 16384 1 full" \
    "16384 16384 1 off" "1920 1080 4 full"; do
    read -r w h n region <<<"$size"
    top=1.125 bottom=-1.125
    if [[ $region == off ]]; then
        top=1.25 bottom=0.05
    fi
    dir=$work/img
    mkdir -p "$dir"
    cat >"$work/s.dsc" <<DSC
ULX -2.0
ULY $top
LRX 1.0
LRY $bottom
ITER 256
WIDTH $w
HEIGHT $h
RANGE 0 100 HIS REDTOGREEN (255,0,0)-(0,0,255)
BAND 0 255 1 0 (0) CONCATENATE
IMAGEDESC S
DSC
    extra=()
    label="$w x $h"
    if ((n > 1)); then
        extra=(--supersample "$n")
        label="$w x $h supersampled $n"
    else
        extra=(--png24)
    fi
    [[ $region == off ]] && label="$label off the axis"
    /usr/bin/time -f '%e %M' -o "$work/t" "$render" --quiet --threads "$threads" "${extra[@]}" \
        --image-dir "$dir" "$work/s.dsc"
    read -r secs kb <"$work/t"
    printf '%-32s %8s %7d MB %14d\n' "$label" "$secs" $((kb / 1024)) "$(stat -c %s "$dir/S.ZIM")"
    rm -rf "$dir"
done
