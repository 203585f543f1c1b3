# What the tests on a real Slurm cluster of one node share; sourced, not run, by the *_slurm and
# local_cluster tests beside it. The cluster itself is scripts/slurm/local-cluster.sh's.
#
#   slurm_test_folder NAME  makes the test's own folder $work (removed when the test exits) and
#                           enters it; the temporaries of the programs run here stay in it, and
#                           the program writes nothing outside it, whoever's account runs it
#   show_outputs FILE...    each task's output that is there, under its name
#   slurm_array TASKS SCRIPT ARGS...
#                           the job array of TASKS tasks of scripts/slurm/SCRIPT with ARGS, run
#                           with $render on the local cluster (one CPU a task, so that they run
#                           at once) and waited for; task I's output is $work/task-I.out, shown.
#                           Exits 77 (skipped) where the daemons cannot run, 1 where the array
#                           fails
#   same_files ONE OTHER WHAT
#                           whether folder OTHER holds exactly the files of folder ONE, byte for
#                           byte; says what differs (of WHAT) where it does not
#
# Expects $repo (the repository) and, for slurm_array, $render (zelto-render).

slurm_test_folder() {
    work=$(mktemp -d -t "zelto-$1-XXXXXX")
    trap 'rm -rf "$work"' EXIT
    mkdir "$work/tmp"
    export TMPDIR=$work/tmp
    export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
    cd "$work" || exit 1
}

show_outputs() {
    local out
    for out in "$@"; do
        [[ -e $out ]] || continue
        echo "--- ${out##*/}"
        cat "$out"
    done
}

slurm_array() {
    local tasks=$1 script=$2 status=0
    shift 2
    ZELTO_RENDER=$render "$repo/scripts/slurm/local-cluster.sh" --cpus "$tasks" -- \
        sbatch --quiet --wait --array=0-$((tasks - 1)) --cpus-per-task=1 \
        --output="$work/task-%a.out" "$repo/scripts/slurm/$script" "$@" || status=$?
    if ((status == 77)); then
        exit 77
    fi
    show_outputs "$work"/task-*.out
    if ((status != 0)); then
        echo "FAIL: sbatch --wait exited with $status"
        exit 1
    fi
}

same_files() {
    local one other f differ=0
    one=$(cd "$1" && ls | sort)
    other=$(cd "$2" && ls | sort)
    if [[ $one != "$other" ]]; then
        echo "FAIL: $3 left other files than one run:"
        diff <(echo "$one") <(echo "$other") || true
        differ=1
    fi
    for f in $one; do
        cmp -s "$1/$f" "$2/$f" || { echo "FAIL: $f of $3 differs from one run's"; differ=1; }
    done
    return $differ
}
