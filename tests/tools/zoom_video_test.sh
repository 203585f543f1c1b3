#!/usr/bin/env bash
# The frames of a zoom as a movie: their PNGs (also those of frames computed by an earlier run
# without --png) read by Debian's ffmpeg with the README's command, and the video holding one
# picture per frame (ffprobe). Exit 77 (skipped) without ffmpeg.
#
#   zoom_video_test.sh ZELTO-RENDER
set -euo pipefail
render=$1
frames=9
for tool in ffmpeg ffprobe; do
    command -v $tool >/dev/null || { echo "skipped: $tool is not installed (Debian package ffmpeg)"; exit 77; }
done

work=$(mktemp -d -t zelto-zoom-video-XXXXXX)
trap 'rm -rf "$work"' EXIT
# Temporaries of the programs run here stay in the test's own folder.
mkdir "$work/tmp"
export TMPDIR=$work/tmp
cd "$work"
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
printf '%s\n' "ULX -2.0" "ULY 1.125" "LRX 1.0" "LRY -1.125" "ITER 48" "WIDTH 64" "HEIGHT 48" \
    "RANGE 0 100 HIS REDTOGREEN (255,0,0)-(0,0,255)" "BAND 0 47 1 0 (0) CONCATENATE" \
    "IMAGEDESC WIDE" >from.dsc
printf '%s\n' "ULX -0.748046875" "ULY 0.12939453125" "LRX -0.736328125" "LRY 0.12060546875" \
    "ITER 192" "WIDTH 64" "HEIGHT 48" "IMAGEDESC DEEP" >to.dsc
mkdir movie
"$render" --quiet --image-dir movie --zoom-frames $frames --frame-prefix PFX from.dsc to.dsc
out=$("$render" --image-dir movie --png --zoom-frames $frames --frame-prefix PFX from.dsc to.dsc 2>&1)
grep -q "0 frames computed, $frames already complete" <<<"$out" || { echo "FAIL: $out"; exit 1; }
pngs=$(ls movie/PFX*.png | wc -l)
((pngs == frames)) || { echo "FAIL: $pngs PNG files for $frames frames"; exit 1; }

ffmpeg -loglevel error -framerate 25 -i movie/PFX%04d.png -c:v libx264 -pix_fmt yuv420p zoom.mp4
counted=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
    -of csv=p=0 zoom.mp4)
size=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 zoom.mp4)
echo "zoom.mp4: $counted frames, $size"
[[ $counted == "$frames" ]] || { echo "FAIL: the video has $counted frames, not $frames"; exit 1; }
[[ $size == 64,48 ]] || { echo "FAIL: the video is $size, not 64,48"; exit 1; }
