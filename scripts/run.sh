#!/usr/bin/env bash
# Installs what is needed, builds pelmo and starts it against the built-in simulated FT-1000D,
# in a demo station directory (build/demo-station) that holds a configuration for COM1.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh" release
station="$top/build/demo-station"
mkdir -p "$station"
# COM1, meter reset 3, voice allowed, no call-sign database: what the set-up dialog writes.
[ -f "$station/VOLK.CFG" ] || printf '"1","3","Y","N"\r\n' >"$station/VOLK.CFG"
# The call book's prefix file made from the country file by the build, with its notice and licence.
[ -f "$station/calpre.pdb" ] || cp "$top/build/release/calldb/"{calpre.pdb,CTY-ATTRIBUTION.md} "$station/"
exec "$top/build/release/app/pelmo" --dir "$station" --sim "$@"
