#!/usr/bin/env bash
# Configures and builds one build tree.
#   scripts/build.sh PRESET [cmake options...]   a configure preset of CMakePresets.json
#                                                (debug-sanitize, release, fuzz), in its tree
#   scripts/build.sh DIR [cmake options...]      a tree of one's own (a path, with a "/")
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
where=$1
shift
if [[ $where == */* ]]; then
  cmake -S "$top" -B "$where" -G Ninja "$@" >/dev/null
  cmake --build "$where" -j "$(nproc)"
else
  cmake --preset "$where" "$@" >/dev/null
  cmake --build --preset "$where" -j "$(nproc)"
fi
