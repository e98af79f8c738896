#!/usr/bin/env bash
# Checks that every C++ file in the repository is formatted as .clang-format says; lists those that
# are not and fails. Fix them with: clang-format -i FILE...
set -euo pipefail
cd "$(dirname "$0")/.."

git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
