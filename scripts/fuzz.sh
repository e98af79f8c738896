#!/usr/bin/env bash
# Builds the fuzz targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer, in build-fuzz/)
# and runs them all side by side for MINUTES minutes each (default 10), then prints the
# executions and crashes of each target.
#   scripts/fuzz.sh [MINUTES]
# ZC_FUZZ_JOBS limits how many targets run at once (default: the number of cores); the others
# wait for a free place. ZC_FUZZ_RUNS ends a target early once it has run that many inputs.
# What fuzzing learns is kept in build-fuzz/corpus/<target> and used again by the next run;
# inputs that crash land in build-fuzz/crashes/<target>/. A crashing input belongs in
# Tests/fuzz/regressions/<target>/ once its fault is mended, where the tests replay it.
set -euo pipefail
cd "$(dirname "$0")/.."

minutes="${1:-10}"
jobs="${ZC_FUZZ_JOBS:-$(nproc)}"
runs="${ZC_FUZZ_RUNS:--1}"
dir=build-fuzz

scripts/install-deps.sh

targets=()
for source in Tests/fuzz/targets/*Fuzzer.cpp; do
    targets+=("$(basename "$source" .cpp)")
done

CC=clang CXX=clang++ scripts/build.sh "$dir" -DZC_SANITIZE=ON -DZC_BUILD_FUZZERS=ON \
    -DZC_BUILD_APP=OFF -DZC_BUILD_BENCHMARKS=OFF -- "${targets[@]}"

# The targets write each input to a file: keep those in memory, and gone afterwards.
scratch="$(mktemp -d "$( [ -d /dev/shm ] && echo /dev/shm || echo /tmp )/zc-fuzz.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch"
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
started="$scratch/started"
touch "$started"

run_target() {
    local name="$1"
    mkdir -p "$dir/corpus/$name" "$dir/crashes/$name"
    "$dir/Tests/$name" "$dir/corpus/$name" "Tests/fuzz/corpus/$name" \
        -max_total_time=$((minutes * 60)) -runs="$runs" -timeout=30 -print_final_stats=1 \
        -artifact_prefix="$dir/crashes/$name/" > "$dir/fuzz-$name.log" 2>&1 || true
}

echo "Fuzzing ${#targets[@]} targets for $minutes min each, $jobs at a time..."
for name in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
        wait -n || true
    done
    run_target "$name" &
done
wait

printf '\n%-28s %14s %10s %8s\n' target executions exec/s crashes
for name in "${targets[@]}"; do
    log="$dir/fuzz-$name.log"
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    crashes=$(find "$dir/crashes/$name" -type f -newer "$started" | wc -l)
    printf '%-28s %14s %10s %8s\n' "$name" "${executions:-?}" "${speed:-?}" "$crashes"
done
echo "Logs: $dir/fuzz-<target>.log; crashing inputs: $dir/crashes/<target>/"
