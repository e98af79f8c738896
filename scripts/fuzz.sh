#!/usr/bin/env bash
# Builds the fuzz targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer, in build-fuzz/)
# and runs them side by side for MINUTES minutes each (default 10), then prints the executions
# and crashes of each target.
#   scripts/fuzz.sh [MINUTES [TARGET...]]      (all targets when none are named)
# ZC_FUZZ_JOBS limits how many fuzzing processes run at once (default: the number of cores); the
# others wait for a free place. ZC_FUZZ_WORKERS runs that many processes per target on one corpus
# (default 1), and ZC_FUZZ_RUNS ends a target once its processes have run that many inputs.
# What fuzzing learns is kept in build-fuzz/corpus/<target> and used again by the next run;
# inputs that crash land in build-fuzz/crashes/<target>/. A crashing input belongs in
# Tests/fuzz/regressions/<target>/ once its fault is mended, where the tests replay it.
set -euo pipefail
cd "$(dirname "$0")/.."

minutes="${1:-10}"
[ $# -gt 0 ] && shift
jobs="${ZC_FUZZ_JOBS:-$(nproc)}"
workers="${ZC_FUZZ_WORKERS:-1}"
runs="${ZC_FUZZ_RUNS:--1}"
dir=build-fuzz

scripts/install-deps.sh

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for source in Tests/fuzz/targets/*Fuzzer.cpp; do
        targets+=("$(basename "$source" .cpp)")
    done
fi

CC=clang CXX=clang++ scripts/build.sh "$dir" -DZC_SANITIZE=ON -DZC_BUILD_FUZZERS=ON \
    -DZC_BUILD_APP=OFF -DZC_BUILD_BENCHMARKS=OFF -- "${targets[@]}"

# The targets write each input to a file: keep those in memory, and gone afterwards.
scratch="$(mktemp -d "$([ -d /dev/shm ] && echo /dev/shm || echo /tmp)/zc-fuzz.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch"
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
started="$scratch/started"
touch "$started"

# One process of a target; its log is build-fuzz/fuzz-<target>-<worker>.log.
run_worker() {
    local name="$1" worker="$2" share=-1
    [ "$runs" -lt 0 ] || share=$(((runs + workers - 1) / workers))
    mkdir -p "$dir/corpus/$name" "$dir/crashes/$name"
    # The inputs that once crashed it run first, among the seeds.
    local seeds=("Tests/fuzz/corpus/$name")
    [ -d "Tests/fuzz/regressions/$name" ] && seeds+=("Tests/fuzz/regressions/$name")
    "$dir/Tests/$name" "$dir/corpus/$name" "${seeds[@]}" \
        -max_total_time=$((minutes * 60)) -runs="$share" -timeout=30 -print_final_stats=1 \
        -artifact_prefix="$dir/crashes/$name/" > "$dir/fuzz-$name-$worker.log" 2>&1 || true
}

echo "Fuzzing ${#targets[@]} targets for $minutes min each, $workers process(es) each, $jobs at a time..."
for name in "${targets[@]}"; do
    for worker in $(seq "$workers"); do
        while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
            wait -n || true
        done
        run_worker "$name" "$worker" &
    done
done
wait

printf '\n%-28s %14s %10s %8s\n' target executions exec/s crashes
for name in "${targets[@]}"; do
    executions=0 speed=0
    for worker in $(seq "$workers"); do
        log="$dir/fuzz-$name-$worker.log"
        executions=$((executions + $(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1 | grep . || echo 0)))
        speed=$((speed + $(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1 | grep . || echo 0)))
    done
    crashes=$(find "$dir/crashes/$name" -type f -newer "$started" | wc -l)
    printf '%-28s %14s %10s %8s\n' "$name" "$executions" "$speed" "$crashes"
done
echo "Logs: $dir/fuzz-<target>-<process>.log; crashing inputs: $dir/crashes/<target>/"
