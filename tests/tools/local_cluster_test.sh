#!/usr/bin/env bash
# scripts/slurm/local-cluster.sh sizes its node to what a task asks for: a job wanting more CPUs
# than --cpus gives (as the README's --cpus-per-task=8 on the default 4) runs instead of pending
# for ever, whether it asks on sbatch's command line or in its script's #SBATCH lines. Exit 77
# (skipped) where the daemons cannot run.
#
#   local_cluster_test.sh REPOSITORY
set -euo pipefail
repo=$1
. "$(dirname "$0")/slurm_test_lib.sh"
slurm_test_folder local-cluster
cat >job.sh <<'SH'
#!/bin/bash
#SBATCH --cpus-per-task=6
echo "cpus $SLURM_CPUS_PER_TASK"
SH

# Each would wait for ever on a 2-CPU node.
for how in line script; do
    if [[ $how == line ]]; then
        job=(--cpus-per-task=8 --wrap 'echo "cpus $SLURM_CPUS_PER_TASK"')
    else
        job=(job.sh)
    fi
    status=0
    timeout 120 "$repo/scripts/slurm/local-cluster.sh" --cpus 2 -- \
        sbatch --quiet --wait --output="$work/$how.out" "${job[@]}" || status=$?
    ((status == 77)) && exit 77
    ((status == 0)) || { echo "FAIL: the $how job did not run (exit $status; 124: it waited)"; exit 1; }
done
grep -qx "cpus 8" line.out || { echo "FAIL: the command line's request: $(cat line.out)"; exit 1; }
grep -qx "cpus 6" script.out || { echo "FAIL: the script's request: $(cat script.out)"; exit 1; }
echo "ok"
