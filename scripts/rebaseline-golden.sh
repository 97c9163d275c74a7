#!/usr/bin/env bash
# Rewrites the golden screen texts (and the main frame's picture) in tests/golden/ from the
# screens the program draws now, then shows what changed. Look at the difference before
# committing it.
#   scripts/rebaseline-golden.sh [BUILD]     BUILD defaults to build/test, the test command's tree
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/test}
"$top/scripts/setup.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELMO_SANITIZE=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target program_tests
PELMO_REBASELINE=1 PELMO_SOURCE_DIR="$top" PELMO_BUILD_DIR="$build" \
  "$build/tests/program/program_tests" --gtest_filter='Screens/GoldenScreens.*' --gtest_brief=1
git -C "$top" status --short -- tests/golden
git -C "$top" --no-pager diff --stat -- tests/golden
