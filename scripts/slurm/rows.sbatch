#!/bin/bash
# One huge image as a Slurm job array over one shared image directory: task I of the array
# computes band I of the image's rows into NAME-IofN.ZRP. A complete band is kept, a stopped or
# killed one continues after its last whole row, one another task computes is left to it; so
# submitting the same array again after a failure finishes what is missing. Join the bands
# afterwards (a job that depends on the array, or by hand):
#
#   sbatch --array=0-15 scripts/slurm/rows.sbatch IMAGE_DIR FILE.DSC
#   zelto-render --image-dir IMAGE_DIR --join 16 --png24 FILE.DSC
#
# IMAGE_DIR must be on a file system every node mounts that supports locks (NFS does). OPTIONS
# after FILE.DSC go to zelto-render (--overwrite, --supersample N, ...). ZELTO_RENDER names the
# program when it is not on PATH.
#
#SBATCH --job-name=zelto-rows
#SBATCH --cpus-per-task=4
#SBATCH --output=zelto-rows-%A_%a.out
#SBATCH --open-mode=append
#SBATCH --signal=B:TERM@60
set -euo pipefail

if (($# < 2)); then
    echo "usage: sbatch --array=0-N rows.sbatch IMAGE_DIR FILE.DSC [OPTIONS...]" >&2
    exit 2
fi
image_dir=$1 description=$2
shift 2
if [[ -z ${SLURM_ARRAY_TASK_ID:-} || -z ${SLURM_ARRAY_TASK_COUNT:-} ]]; then
    echo "rows.sbatch: run it as a job array (sbatch --array=0-N)" >&2
    exit 2
fi
# Tasks numbered from the array's first index, whatever it is.
band=$((SLURM_ARRAY_TASK_ID - ${SLURM_ARRAY_TASK_MIN:-0}))

exec "${ZELTO_RENDER:-zelto-render}" --image-dir "$image_dir" \
    --threads "${SLURM_CPUS_PER_TASK:-1}" --rows "$band/$SLURM_ARRAY_TASK_COUNT" "$@" \
    "$description"
