#!/usr/bin/env bash
# Builds the Debian packages pelmo and ft1000d-sim from the source tree as it stands, in a copy of
# their own (build/package/src), and checks them: lintian reports no error and no warning, and
# from the packages unpacked into a throwaway root the programs run and know their version, the
# manual pages format, the bash completion completes, systemd accepts the station server's unit,
# and the unit's command serves the station. The .deb files, lintian's report and the packages' contents are left in build/package.
#
#   scripts/package.sh
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
work="$top/build/package"
rm -rf "$work"
mkdir -p "$work/src"

say() { echo "package: $*" >&2; }
fail() {
  say "FAILED: $*"
  exit 1
}

# The tree as it stands: the tracked files and the new ones git does not ignore (not the build
# trees), or everything but build/ where there is no git checkout.
copy_source() {
  if git -C "$top" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$top" && git ls-files -z --cached --others --exclude-standard) |
      while IFS= read -r -d '' file; do
        [ -e "$top/$file" ] && printf '%s\0' "$file"
      done |
      tar -C "$top" --null --files-from=- -cf - | tar -C "$work/src" -xf -
  else
    tar -C "$top" --exclude=./build -cf - . | tar -C "$work/src" -xf -
  fi
}

build_packages() {
  say "building the packages in $work/src"
  (cd "$work/src" &&
    DEB_BUILD_OPTIONS="parallel=$(nproc)" dpkg-buildpackage -us -uc -b >"$work/build.log" 2>&1) ||
    {
      tail -n 40 "$work/build.log" >&2
      fail "dpkg-buildpackage (the whole log is $work/build.log)"
    }
}

run_lintian() {
  local changes
  changes=$(echo "$work"/pelmo_*.changes)
  say "lintian $changes"
  lintian --fail-on error,warning --info "$changes" >"$work/lintian.txt" 2>&1 ||
    {
      cat "$work/lintian.txt" >&2
      fail "lintian"
    }
  cat "$work/lintian.txt" >&2
}

list_contents() {
  local deb
  : >"$work/contents.txt"
  for deb in "$work"/*.deb; do
    {
      echo "## $(basename "$deb")"
      dpkg-deb --field "$deb" Depends Recommends Suggests
      dpkg-deb --contents "$deb"
      echo
    } >>"$work/contents.txt"
  done
}

unpack() {
  local deb
  root="$work/root"
  mkdir -p "$root"
  for deb in "$work"/*.deb; do dpkg-deb -x "$deb" "$root"; done
}

check_programs_and_fields() {
  local version said
  version=$(cd "$work/src" && dpkg-parsechangelog -S Version)
  said=$("$root/usr/bin/pelmo" --version)
  [ "$said" = "pelmo $version" ] || fail "pelmo --version says '$said', the package is $version"
  "$root/usr/bin/ft1000d-sim" --help | grep -q '^usage: ft1000d-sim' || fail "ft1000d-sim --help"
  dpkg-deb --field "$work"/pelmo_*.deb Recommends | grep -q espeak-ng ||
    fail "pelmo recommends no espeak-ng"
  dpkg-deb --field "$work"/pelmo_*.deb Depends | grep -q libsdl2 ||
    fail "pelmo's dependencies were not taken from the build"
}

check_manual_pages() {
  local page
  for page in pelmo ft1000d-sim; do
    MANWIDTH=80 man -P cat -l "$root/usr/share/man/man1/$page.1.gz" >"$work/$page.1.txt" 2>"$work/man.err" ||
      fail "man -l $page.1.gz: $(cat "$work/man.err")"
    grep -q "^NAME" "$work/$page.1.txt" || fail "the manual page of $page has no NAME"
    [ ! -s "$work/man.err" ] || fail "man -l $page.1.gz warns: $(cat "$work/man.err")"
  done
  grep -q -- "--web" "$work/pelmo.1.txt" || fail "pelmo's manual page lacks --web"
}

# What bash offers after "COMMAND WORD<Tab>" with the installed completion loaded.
completions() {
  local command=$1 function=$2 word=$3
  bash -c 'source "$1"; COMP_WORDS=("$2" "$4"); COMP_CWORD=1; COMP_LINE="$2 $4"
           COMP_POINT=${#COMP_LINE}; "$3" "$2" "$4" "$2"; printf "%s\n" "${COMPREPLY[@]}"' \
    _ "$root/usr/share/bash-completion/completions/$command" "$command" "$function" "$word"
}

check_completion() {
  completions pelmo _pelmo --we | grep -qx -- --web || fail "the completion offers no --web"
  completions ft1000d-sim _ft1000d_sim --fault-a | grep -qx -- --fault-after-s ||
    fail "ft1000d-sim's completion offers no --fault-after-s"
}

# The unit as the package ships it, but for the program's place: verify needs the program it
# starts, which is in the throwaway root, not in /usr/bin, and finds the manual page its
# Documentation= names there too.
check_unit() {
  local unit="$root/usr/share/doc/pelmo/examples/pelmo-station@.service" checked="$work/units"
  [ -f "$unit" ] || fail "no pelmo-station@.service among the examples"
  grep -q '^ExecStart=/usr/bin/pelmo ' "$unit" || fail "the unit starts no /usr/bin/pelmo"
  mkdir -p "$checked"
  sed "s|^ExecStart=/usr/bin/pelmo |ExecStart=$root/usr/bin/pelmo |" "$unit" >"$checked/pelmo-station@.service"
  MANPATH="$root/usr/share/man" systemd-analyze verify "$checked/pelmo-station@home-ham-station.service" \
    >"$work/verify.txt" 2>&1 ||
    {
      cat "$work/verify.txt" >&2
      fail "systemd-analyze verify"
    }
  [ ! -s "$work/verify.txt" ] || {
    cat "$work/verify.txt" >&2
    fail "systemd-analyze verify warns"
  }
}

# The unit's command as systemd runs it, from the unpacked package: headless, no keys (standard
# input at /dev/null), no terminal, in a station directory whose pelmo.ini names the simulated
# radio and the three ports. Its page, flrig's and rigctld's endpoints answer; the stop's SIGTERM
# ends it with 143, as SuccessExitStatus says.
check_station_server() {
  local station="$work/station" share flrig web pid status=0
  mkdir -p "$station"
  read -r share flrig web < <(python3 -c '
import socket
held = [socket.socket() for _ in range(3)]
for s in held: s.bind(("127.0.0.1", 0))
print(*(s.getsockname()[1] for s in held))')
  printf '"1","3","N","N"\r\n' >"$station/VOLK.CFG"
  printf 'com1 = sim\nshare = %s\nshare_flrig = %s\nweb = %s\n' "$share" "$flrig" "$web" \
    >"$station/pelmo.ini"
  (cd "$station" && exec setsid "$root/usr/bin/pelmo" --ui headless --dir "$station") \
    </dev/null >"$work/station.out" 2>"$work/station.err" &
  pid=$!
  python3 - "$station/pelmo-web.url" "$share" "$flrig" "$web" <<'CHECK' || status=$?
import pathlib, socket, sys, time, urllib.request, xmlrpc.client
url_file, share, flrig, web = sys.argv[1], *map(int, sys.argv[2:])
for _ in range(150):
    if pathlib.Path(url_file).exists():
        break
    time.sleep(0.1)
url = pathlib.Path(url_file).read_text().strip()
assert url.startswith(f"http://127.0.0.1:{web}/?t="), url
with urllib.request.urlopen(url, timeout=10) as page:
    assert page.status == 200 and b"<canvas" in page.read(), "the page"
assert xmlrpc.client.ServerProxy(f"http://127.0.0.1:{flrig}").rig.get_xcvr() == "FT-1000/D"
with socket.create_connection(("127.0.0.1", share), timeout=10) as rigctld:
    rigctld.sendall(b"\\get_vfo_list\n")
    assert rigctld.makefile().readline().split() == ["VFOA", "VFOB"], "rigctld's VFO list"
CHECK
  kill -TERM "$pid"
  local ended=0
  wait "$pid" || ended=$?
  [ "$status" -eq 0 ] || fail "the station server's endpoints: $(cat "$work/station.err")"
  [ "$ended" -eq 143 ] || fail "the station server ended with $ended on SIGTERM, not 143"
}

copy_source
build_packages
run_lintian
list_contents
unpack
check_programs_and_fields
check_manual_pages
check_completion
check_unit
check_station_server
say "ok: $(cd "$work" && echo *.deb); contents in $work/contents.txt"
