#!/bin/bash
# The frames of a zoom movie as a Slurm job array over one shared image directory. Each task of
# the array takes the frames k with k mod (tasks) = (its index); frames already complete are
# skipped, frames another task is computing are left to it, stopped frames continue from their
# context. Submitting the same array again after a failure finishes what is missing.
#
#   sbatch --array=0-15 scripts/slurm/zoom.sbatch IMAGE_DIR FRAMES FROM.DSC TO.DSC [OPTIONS...]
#
# IMAGE_DIR must be on a file system every node mounts and that supports POSIX record locks
# (NFS does). OPTIONS go to zelto-render (--frame-prefix, --png, --checkpoint, ...).
# ZELTO_RENDER names the program when it is not on PATH.
#
#SBATCH --job-name=zelto-zoom
#SBATCH --cpus-per-task=4
#SBATCH --output=zelto-zoom-%A_%a.out
#SBATCH --open-mode=append
#SBATCH --signal=B:TERM@60
set -euo pipefail

if (($# < 4)); then
    echo "usage: sbatch --array=0-N zoom.sbatch IMAGE_DIR FRAMES FROM.DSC TO.DSC [OPTIONS...]" >&2
    exit 2
fi
image_dir=$1 frames=$2 from=$3 to=$4
shift 4

# The shard comes from SLURM_ARRAY_TASK_ID and SLURM_ARRAY_TASK_COUNT; a Slurm stop (time limit,
# scancel, preemption) arrives as SIGTERM, which saves the running frame's context.
exec "${ZELTO_RENDER:-zelto-render}" --image-dir "$image_dir" \
    --threads "${SLURM_CPUS_PER_TASK:-1}" --zoom-frames "$frames" "$@" "$from" "$to"
