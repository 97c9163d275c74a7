#!/usr/bin/env bash
# The code's style, in one place.
#   scripts/style.sh                  formats every C++ source with clang-format
#   scripts/style.sh --check BUILD    fails on any formatting difference or a break of the
#                                     layers (scripts/check_layers.py), then runs clang-tidy's
#                                     checks (.clang-tidy) over the program's sources with the
#                                     compile commands of the build tree BUILD
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
mapfile -t files < <(git ls-files '*.cpp' '*.h')
[ ${#files[@]} -eq 0 ] && exit 0
if [ "${1:-}" != "--check" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
clang-format --dry-run --Werror "${files[@]}"
echo "style: ${#files[@]} files formatted"
python3 "$top/scripts/check_layers.py" "$top"
build=${2:-}
if [ -z "$build" ] || [ ! -f "$build/compile_commands.json" ]; then
  echo "style: no compile commands given, clang-tidy skipped" >&2
  exit 0
fi
mapfile -t sources < <(git ls-files '*.cpp' | grep -v '^tests/')
# g++'s own warning options mean nothing to clang: let it pass over them.
run-clang-tidy -p "$build" -quiet -extra-arg=-Wno-unknown-warning-option -j "$(nproc)" \
  "${sources[@]/#/$top/}" >"$build/clang-tidy.log" 2>&1 || {
  grep -E 'error:|warning:' "$build/clang-tidy.log" | head -40
  echo "style: clang-tidy found faults (whole log: $build/clang-tidy.log)" >&2
  exit 1
}
echo "style: clang-tidy clean on ${#sources[@]} files"
