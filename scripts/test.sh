#!/usr/bin/env bash
# Installs what is needed, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# builds the program as the README's run command does (Release, so that warnings only the
# optimiser finds stop the build too), builds the parsers' libFuzzer programs with clang (their
# own tree, build/fuzz), runs every test and a short run of each fuzz program over its seeds and
# regression cases, checks the formatting, the layers and the clang-tidy checks, and builds and
# checks the Debian packages (scripts/package.sh). The trees are the presets of
# CMakePresets.json: debug-sanitize (build/test), release, fuzz.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
"$top/scripts/setup.sh"
"$top/scripts/build.sh" debug-sanitize
"$top/scripts/build.sh" release
# Only the fuzz programs and the libraries under them: the rest is built and tested above.
"$top/scripts/build.sh" fuzz
ctest --preset debug-sanitize -j "$(nproc)"
ctest --preset fuzz -j "$(nproc)"
"$top/scripts/style.sh" --check "$top/build/test"
"$top/scripts/package.sh"
