#!/usr/bin/env bash
# Installs what is missing, builds the tests and runs them all (GUI tests under Xvfb).
#   scripts/run-tests.sh             the normal build, in build/
#   scripts/run-tests.sh --sanitize  AddressSanitizer + UndefinedBehaviorSanitizer, in build-asan/
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

dir=build
options=()
if [ "${1:-}" = "--sanitize" ]; then
    dir=build-asan
    options=(-DZC_SANITIZE=ON -DZC_BUILD_BENCHMARKS=OFF)
    export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi

scripts/build.sh "$dir" "${options[@]}"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" --timeout 600
