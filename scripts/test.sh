#!/usr/bin/env bash
# Installs what is needed, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# builds the program as the README's run command does (Release, so that warnings only the
# optimiser finds stop the build too), builds the parsers' libFuzzer programs with clang (their
# own tree, build/fuzz), runs every test and a short run of each fuzz program over its seeds and
# regression cases, and checks the formatting, the layers and the clang-tidy checks.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh" "$top/build/test" -DCMAKE_BUILD_TYPE=Debug -DPELMO_SANITIZE=ON
"$top/scripts/build.sh" "$top/build/release" -DCMAKE_BUILD_TYPE=Release -DPELMO_TESTS=OFF
# Only the fuzz programs and the libraries under them: the rest is built and tested above.
cmake -S "$top" -B "$top/build/fuzz" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELMO_FUZZ=ON -DPELMO_TESTS=OFF -DPELMO_BENCH=OFF >/dev/null
cmake --build "$top/build/fuzz" -j "$(nproc)" --target fuzz_programs
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$top/build/test" --output-on-failure -j "$(nproc)" --timeout 300
ctest --test-dir "$top/build/fuzz" --output-on-failure -j "$(nproc)" --timeout 120
"$top/scripts/style.sh" --check "$top/build/test"
