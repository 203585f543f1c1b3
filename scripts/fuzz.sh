#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target at once for SECONDS each (default 600) on
# its seed corpus, then prints per target the inputs run, the corpus grown and any finding.
# Usage: scripts/fuzz.sh [SECONDS [TARGET...]]   (all targets when none is named)
# Inputs that crashed or hung are left in build/fuzz/run/<target>/findings/; add each as a
# fixture under tests/fuzz_regressions/ once its fault is fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-600}

# Target and the largest input it takes: a context file is 20,738 bytes before its image.
targets=(
    "fuzz_image 65536"
    "fuzz_color 1024"
    "fuzz_context 40960"
    "fuzz_description 8192"
    "fuzz_profile 4096"
    "fuzz_dos_path 4096"
)

shift $(($# > 0 ? 1 : 0))
if (($# > 0)); then
    chosen=()
    for entry in "${targets[@]}"; do
        for name in "$@"; do
            [[ ${entry%% *} == "$name" ]] && chosen+=("$entry")
        done
    done
    targets=("${chosen[@]}")
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

run="$root/build/fuzz/run"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
pids=()
for entry in "${targets[@]}"; do
    read -r name maxlen <<<"$entry"
    dir="$run/$name"
    mkdir -p "$dir/corpus"
    rm -rf "$dir/findings" && mkdir -p "$dir/findings"
    # One process per target (six in all): new inputs go to the run's corpus, the seeds stay.
    "$root/build/fuzz/fuzz/$name" -max_total_time="$seconds" -max_len="$maxlen" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$dir/findings/" \
        "$dir/corpus" "$root/fuzz/corpus/$name" >"$dir/log" 2>&1 &
    pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
    wait "$pid" || status=1
done

printf '%-18s %8s %12s %8s  %s\n' target seconds executions corpus findings
for entry in "${targets[@]}"; do
    read -r name _ <<<"$entry"
    dir="$run/$name"
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -1)
    secs=$(sed -n 's/.*Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$dir/log" | tail -1)
    corpus=$(($(find "$dir/corpus" -type f | wc -l) + $(find "$root/fuzz/corpus/$name" -type f | wc -l)))
    findings=$(find "$dir/findings" -type f \( -name 'crash-*' -o -name 'timeout-*' -o -name 'leak-*' \
        -o -name 'oom-*' \) | wc -l)
    what="none"
    if ((findings > 0)); then
        what="$findings: $(find "$dir/findings" -type f | head -3 | tr '\n' ' ')"
    fi
    printf '%-18s %8s %12s %8s  %s\n' "$name" "${secs:-?}" "${execs:-?}" "$corpus" "$what"
done
exit "$status"
