#!/usr/bin/env bash
# Configures and builds one build directory (RelWithDebInfo unless a cmake option says otherwise):
#   scripts/build.sh DIR [cmake options...] [-- targets...]
# Without targets everything is built. For example: scripts/build.sh build -- zc_device_tests
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
    echo "usage: scripts/build.sh DIR [cmake options...] [-- targets...]" >&2
    echo "  configures DIR (cmake -S . -B DIR, RelWithDebInfo, then the options) and builds the targets" >&2
    echo "  in it, or everything" >&2
}

case "${1:-}" in
    -h | --help)
        usage
        exit 0
        ;;
    "" | -*)
        usage
        exit 2
        ;;
esac

dir="$1"
shift
options=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    options+=("$1")
    shift
done
[ $# -gt 0 ] && shift
targets=()
for target in "$@"; do
    targets+=(--target "$target")
done

export CCACHE_BASEDIR="$(pwd)" CCACHE_NOHASHDIR=1
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; exit 1; }
cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
