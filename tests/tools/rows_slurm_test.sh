#!/usr/bin/env bash
# One image in bands of rows on a real Slurm cluster of one node: the daemons started for the
# test, the bands submitted as a job array with scripts/slurm/rows.sbatch and waited for, then
# joined; the image, colour file and pictures compared byte for byte with one process's run.
# Exit 77 (skipped) where the daemons cannot run.
#
#   rows_slurm_test.sh ZELTO-RENDER REPOSITORY
set -euo pipefail
render=$1
repo=$2
tasks=4

. "$(dirname "$0")/slurm_test_lib.sh"
slurm_test_folder rows-slurm
cat >huge.dsc <<'DSC'
ULX -0.75
ULY 0.11
LRX -0.74
LRY 0.10
ITER 400
WIDTH 1500
HEIGHT 61
RANGE 0 100 HIS REDTOGREEN (255,0,0)-(0,0,255)
BAND 0 399 1 0 (0) CONCATENATE
IMAGEDESC HUGE
DSC

mkdir one shared
"$render" --quiet --png24 --image-dir one huge.dsc

slurm_array $tasks rows.sbatch "$work/shared" "$work/huge.dsc"

fail=0
for t in $(seq 0 $((tasks - 1))); do
    grep -q "(band $t of $tasks)" "$work/task-$t.out" || { echo "FAIL: task $t did not take band $t of $tasks"; fail=1; }
done
"$render" --quiet --png24 --image-dir shared --join $tasks huge.dsc || { echo "FAIL: the join failed"; exit 1; }
for f in HUGE.ZIM HUGE.CLR HUGE.png; do
    cmp -s "one/$f" "shared/$f" || { echo "FAIL: $f differs from one run's"; fail=1; }
done
((fail == 0)) && echo "The array of $tasks tasks and the join wrote the image byte for byte as one run."
exit $fail
