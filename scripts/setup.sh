#!/usr/bin/env bash
# Installs every Debian package that building, testing and running pelmo need. Safe to run again:
# when everything is there already it changes nothing.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config make
  libgtest-dev libgmock-dev googletest
  libfreetype-dev fonts-pc zlib1g-dev libpng-dev
  libhamlib-utils tmux valgrind
  libsdl2-dev espeak-ng sox cups-client xvfb xdotool libx11-dev
  clang-format clang-tidy python3 git
  clang libclang-rt-14-dev
  cups hamradio-files
  ser2net man-db groff-base
  tlf
  libboost-dev libxmlrpc-core-c3-dev
  chromium nlohmann-json3-dev
  debhelper dpkg-dev lintian
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "setup: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
