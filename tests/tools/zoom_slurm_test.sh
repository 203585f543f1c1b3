#!/usr/bin/env bash
# A zoom on a real Slurm cluster of one node: the daemons started for the test, the frames
# submitted as a job array with scripts/slurm/zoom.sbatch and waited for, the result compared
# byte for byte with one process's run. Then a zoom across the reach of 80-bit numbers to deep
# frames, its array cancelled while every task holds a frame half done and submitted again: the
# stopped frames, deep ones among them, continue from their contexts and the files are again one
# process's. Exit 77 (skipped) where the daemons cannot run.
#
#   zoom_slurm_test.sh ZELTO-RENDER REPOSITORY [PAUSED-RENDER]
#
# PAUSED-RENDER is zelto-render that holds its first job at a row (tests/tools/paused_render.cpp);
# without it the second part is left out.
set -euo pipefail
render=$1
repo=$2
paused=${3:-}
frames=12
tasks=4

. "$(dirname "$0")/slurm_test_lib.sh"
slurm_test_folder zoom-slurm
cat >from.dsc <<'EOF'
ULX -2.000000000000000000000
ULY 1.125000000000000000000
LRX 1.000000000000000000000
LRY -1.125000000000000000000
ITER 48
WIDTH 64
HEIGHT 48
RANGE 0 100 HIS REDTOGREEN (255,0,0)-(0,0,255)
BAND 0 47 1 0 (0) CONCATENATE
IMAGEDESC WIDE
EOF
cat >to.dsc <<'EOF'
ULX -0.748046875
ULY 0.12939453125
LRX -0.736328125
LRY 0.12060546875
ITER 192
WIDTH 64
HEIGHT 48
IMAGEDESC DEEP
EOF

mkdir one shared
"$render" --quiet --image-dir one --zoom-frames $frames from.dsc to.dsc

slurm_array $tasks zoom.sbatch "$work/shared" $frames "$work/from.dsc" "$work/to.dsc"

fail=0
for t in $(seq 0 $((tasks - 1))); do
    grep -q "shard $t/$tasks" "$work/task-$t.out" || { echo "FAIL: task $t did not take shard $t/$tasks"; fail=1; }
done
same_files one shared "the array" || fail=1
((fail == 0)) && echo "The array of $tasks tasks wrote the $frames frames byte for byte as one run."
if ((fail != 0)) || [[ -z $paused ]]; then
    exit $fail
fi

# From 1e-14 wide, which 80-bit numbers resolve, to 1e-40 on the same point of the set's edge:
# frame 0 in 80 bits, the others in deep mode.
deep_frames=8
cat >edge-from.dsc <<'EOF'
ULX -0.500000000000005
ULY 0.602053958922221761792
LRX -0.499999999999995
LRY 0.602053958922210117922
ITER 1200
WIDTH 32
HEIGHT 24
RANGE 0 100 HIS REDTOGREEN (255,0,0)-(0,0,255)
BAND 0 1199 1 0 (0) CONCATENATE
IMAGEDESC EDGE
EOF
cat >edge-to.dsc <<'EOF'
ULX -0.50000000000000000000000000000000000000005
ULY 0.6020539589222138679223474369453343590929961237634415738
LRX -0.49999999999999999999999999999999999999995
LRY 0.6020539589222138679223474369453343590929961237634415730
ITER 1200
WIDTH 32
HEIGHT 24
IMAGEDESC EDGE
EOF
mkdir deep-one deep-shared
"$render" --quiet --image-dir deep-one --zoom-frames $deep_frames edge-from.dsc edge-to.dsc
[[ ! -e deep-one/EDGE0000.ZXY && -e deep-one/EDGE0001.ZXY ]] ||
    { echo "FAIL: the zoom does not cross from 80 bits to deep mode at frame 1"; exit 1; }

# Inside the cluster: the array submitted with each task held at row 8 of its first frame (a
# checkpoint written there), two tasks killed and the others cancelled once all are held (Slurm's
# SIGTERM saves each running frame's context), then submitted again with the plain program.
# The held program keeps the wrapper's process id, written down so that the test can kill it.
printf '#!/bin/bash\necho $$ >"%s/pid-$SLURM_ARRAY_TASK_ID"\nexec "%s" --pause-at-row 8 "$@"\n' \
    "$work" "$paused" >held
chmod +x held
cat >deep-phase.sh <<'SH'
set -uo pipefail
work=$1 tasks=$2 frames=$3 render=$4 repo=$5
run() {  # run OUTPUT-PREFIX PROGRAM [SBATCH OPTIONS...]
    local prefix=$1 program=$2
    shift 2
    ZELTO_RENDER=$program sbatch --parsable "$@" --array=0-$((tasks - 1)) \
        --cpus-per-task=1 --output="$work/$prefix-%a.out" "$repo/scripts/slurm/zoom.sbatch" \
        "$work/deep-shared" "$frames" "$work/edge-from.dsc" "$work/edge-to.dsc"
}
job=$(run held "$work/held") || exit 1
job=${job%%;*}
# No held task outlives the cluster, whatever happens.
trap 'scancel --full --signal=KILL "$job" 2>/dev/null' EXIT
held=0
for _ in $(seq 600); do
    held=$(cat "$work"/held-*.out 2>/dev/null | grep -c "paused at row 8")
    ((held == tasks)) && break
    sleep 0.1
done
if ((held != tasks)); then
    echo "FAIL: $held of $tasks tasks held their frame"
    scancel "$job"
    exit 1
fi
# Tasks 2 and 3 are killed outright (their checkpoint at row 8 is what is left), the others get
# the SIGTERM of a cancel.
for t in 2 3; do
    pid=$(cat "$work/pid-$t")
    kill -KILL "$pid"
    while kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
done
scancel "$job"
for _ in $(seq 600); do
    [[ -z $(squeue -h -j "$job" 2>/dev/null) ]] && break
    sleep 0.1
done
[[ -z $(squeue -h -j "$job" 2>/dev/null) ]] || { echo "FAIL: the cancelled tasks did not end"; exit 1; }
ls "$work/deep-shared" >"$work/stopped"
run again "$render" --wait >/dev/null
SH
status=0
"$repo/scripts/slurm/local-cluster.sh" --cpus $tasks -- \
    bash deep-phase.sh "$work" $tasks $deep_frames "$render" "$repo" || status=$?
((status == 77)) && exit 77
show_outputs "$work"/held-*.out "$work"/again-*.out
if ((status != 0)); then
    echo "FAIL: the deep zoom's array ended with $status"
    exit 1
fi

# Each task's first frame was stopped with its context, the deep frames 1 to 3 among them with
# their corners, and continued where it stopped.
for name in EDGE0001 EDGE0002 EDGE0003; do
    grep -qx "$name.ZXY" stopped || { echo "FAIL: the stopped deep frame $name has no corners"; fail=1; }
done
for t in $(seq 0 $((tasks - 1))); do
    name=$(printf 'EDGE%04d' "$t")
    grep -qx "$name.CTX" stopped || { echo "FAIL: $name was not stopped with its context"; fail=1; }
    grep -q "$name: resuming at row 8" again-*.out || { echo "FAIL: $name did not resume at row 8"; fail=1; }
done
same_files deep-one deep-shared "the deep array" || fail=1
((fail == 0)) && echo "The deep zoom's array, cancelled and submitted again, wrote the $deep_frames frames byte for byte as one run."
exit $fail
