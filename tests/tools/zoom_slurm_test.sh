#!/usr/bin/env bash
# A zoom on a real Slurm cluster of one node: the daemons started for the test, the frames
# submitted as a job array with scripts/slurm/zoom.sbatch and waited for, the result compared
# byte for byte with one process's run. Exit 77 (skipped) where the daemons cannot run.
#
#   zoom_slurm_test.sh ZELTO-RENDER REPOSITORY
set -euo pipefail
render=$1
repo=$2
frames=12
tasks=4

work=$(mktemp -d -t zelto-zoom-slurm-XXXXXX)
trap 'rm -rf "$work"' EXIT
# Temporaries of the programs run here stay in the test's own folder.
mkdir "$work/tmp"
export TMPDIR=$work/tmp
cd "$work"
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
# The program writes nothing outside the image directory, whoever's account runs it.
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data

mkdir one shared
"$render" --quiet --image-dir one --zoom-frames $frames from.dsc to.dsc

# The array's tasks share the node's CPUs, one each, so that they run at once.
status=0
ZELTO_RENDER=$render "$repo/scripts/slurm/local-cluster.sh" --cpus $tasks -- \
    sbatch --quiet --wait --array=0-$((tasks - 1)) --cpus-per-task=1 \
    --output="$work/task-%a.out" "$repo/scripts/slurm/zoom.sbatch" \
    "$work/shared" $frames "$work/from.dsc" "$work/to.dsc" || status=$?
if ((status == 77)); then
    exit 77
fi
for out in "$work"/task-*.out; do
    echo "--- ${out##*/}"
    cat "$out"
done
if ((status != 0)); then
    echo "FAIL: sbatch --wait exited with $status"
    exit 1
fi

fail=0
for t in $(seq 0 $((tasks - 1))); do
    grep -q "shard $t/$tasks" "$work/task-$t.out" || { echo "FAIL: task $t did not take shard $t/$tasks"; fail=1; }
done
one=$(cd one && ls | sort)
shared=$(cd shared && ls | sort)
if [[ $one != "$shared" ]]; then
    echo "FAIL: the array left other files than one run:"
    diff <(echo "$one") <(echo "$shared") || true
    fail=1
fi
for f in $one; do
    cmp -s "one/$f" "shared/$f" || { echo "FAIL: $f differs from one run's"; fail=1; }
done
((fail == 0)) && echo "The array of $tasks tasks wrote the $frames frames byte for byte as one run."
exit $fail
