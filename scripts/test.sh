#!/usr/bin/env bash
# Installs what is needed, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# builds the program as the README's run command does (Release, so that warnings only the
# optimiser finds stop the build too), runs every test, and checks the formatting, the layers and
# the clang-tidy checks.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh" "$top/build/test" -DCMAKE_BUILD_TYPE=Debug -DPELMO_SANITIZE=ON
"$top/scripts/build.sh" "$top/build/release" -DCMAKE_BUILD_TYPE=Release -DPELMO_TESTS=OFF
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$top/build/test" --output-on-failure -j "$(nproc)" --timeout 300
"$top/scripts/style.sh" --check "$top/build/test"
