#!/usr/bin/env bash
# Checks the install tree and the Debian package as a user gets them.
#
#   check-install.sh prefix|deb BUILD_DIR CONSUMER_SOURCE VERSION [FLAGS]
#
# prefix: `cmake --install` into a scratch root under another prefix; nothing
#         lands outside the prefix, the programs run there, and the consumer
#         fixture finds the CMake package, links the client and runs.
# deb:    `cpack -G DEB`; the package's name, version, contents and
#         dependencies (every shared library the programs need comes from a
#         package it depends on); extracted into a scratch root, the
#         programs run and the consumer builds against it.
# FLAGS go to the consumer's compile and link (a sanitizer build's libraries
# need them). Everything is made in one scratch folder, removed at the end,
# as is the simulator started for the probe.
set -euo pipefail

mode=$1 build=$2 consumer=$3 version=$4 flags=${5:-}
scratch=$(mktemp -d /tmp/firmata-install-check-XXXXXX)
sim_pid=
cleanup() {
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
# run LOGNAME CMD...: runs CMD with its output in a log, shown if it fails.
run() {
  local log=$scratch/$1.log
  shift
  "$@" >"$log" 2>&1 || { cat "$log" >&2; fail "$*"; }
}

# Files every install has, relative to the prefix.
expected=(
  bin/firmata-monitor bin/firmata-board-sim bin/firmata-probe
  lib/libfirmata-client.a lib/libplatform-core.a
  include/firmata-client/ofQuorbel.h include/firmata-client/firmataProtocol.h
  include/firmata-client/ofByteSource.h include/firmata-client/ofMemorySource.h
  include/firmata-client/ofEvent.h include/firmata-client/ofSerial.h
  lib/cmake/FirmataClient/FirmataClientConfig.cmake
  lib/cmake/FirmataClient/FirmataClientConfigVersion.cmake
  lib/cmake/FirmataClient/FirmataClientTargets.cmake
  share/applications/firmata-monitor.desktop
  share/firmata-monitor/udev/99-firmata-com2.rules
)

check_expected() {
  local prefix=$1 f
  for f in "${expected[@]}"; do [ -e "$prefix/$f" ] || fail "not installed: $f"; done
}

# check_programs BINDIR: the programs run from there, and the probe gets the
# simulator's answer through a pty.
check_programs() {
  local bin=$1 pty= i
  local help
  help=$("$bin/firmata-probe" --help) && grep -q '^    firmata-probe - ' <<<"$help" || fail "firmata-probe --help"
  help=$("$bin/firmata-board-sim" --help) && grep -q '^Usage: firmata-board-sim' <<<"$help" ||
    fail "firmata-board-sim --help"
  # The monitor needs a display to run; all its libraries must be found.
  if ldd "$bin/firmata-monitor" | grep 'not found'; then fail "firmata-monitor misses a library"; fi

  "$bin/firmata-board-sim" >"$scratch/sim.out" 2>&1 </dev/null &
  sim_pid=$!
  for i in $(seq 100); do
    pty=$(sed -n 's/^\[[ 0-9.]*\] pty //p' "$scratch/sim.out")
    [ -n "$pty" ] && break
    sleep 0.1
  done
  [ -n "$pty" ] || fail "simulator printed no pty"
  local out
  out=$(timeout 60 "$bin/firmata-probe" "$pty" --timeout 20) || fail "firmata-probe $pty: exit $?: $out"
  grep -qx 'protocol 2.5, firmware firmata-board-sim 2.5' <<<"$out" || fail "probe output: $out"
  kill "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
  sim_pid=
  local code=0
  "$bin/firmata-probe" /nonexistent/probe-device >/dev/null 2>&1 || code=$?
  [ "$code" = 2 ] || fail "firmata-probe on a missing device: exit $code, not 2"
}

# check_consumer PREFIX: the fixture project finds the package there.
check_consumer() {
  local args=(-S "$consumer" -B "$scratch/consumer" -DCMAKE_PREFIX_PATH="$1" -DCMAKE_BUILD_TYPE=Release)
  if [ -n "$flags" ]; then args+=("-DCMAKE_CXX_FLAGS=$flags" "-DCMAKE_EXE_LINKER_FLAGS=$flags"); fi
  run consumer-configure cmake "${args[@]}"
  grep -q "FirmataClient_DIR:PATH=$1/lib/cmake/FirmataClient" "$scratch/consumer/CMakeCache.txt" ||
    fail "consumer found the package elsewhere: $(grep FirmataClient_DIR "$scratch/consumer/CMakeCache.txt")"
  run consumer-build cmake --build "$scratch/consumer"
  timeout 60 "$scratch/consumer/consumer" || fail "consumer program"
  rm -rf "$scratch/consumer"
}

check_prefix() {
  local root=$scratch/root prefix=/opt/firmata-check
  DESTDIR=$root run install cmake --install "$build" --prefix "$prefix"
  local outside
  outside=$(find "$root" -mindepth 1 \( -type f -o -type l \) ! -path "$root$prefix/*")
  [ -z "$outside" ] || fail "installed outside the prefix: $outside"
  check_expected "$root$prefix"
  check_programs "$root$prefix/bin"
  check_consumer "$root$prefix"
}

check_deb() {
  command -v dpkg-shlibdeps >/dev/null || fail "dpkg-shlibdeps missing: install dpkg-dev"
  run cpack cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/pkg"
  local debs=("$scratch"/pkg/*.deb)
  [ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb, got: ${debs[*]}"
  local deb=${debs[0]}
  run info dpkg-deb --info "$deb"

  [ "$(dpkg-deb --field "$deb" Package)" = firmata-monitor ] || fail "package name"
  [ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "version $(dpkg-deb --field "$deb" Version), not $version"
  [ "$(dpkg-deb --field "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture"

  # Contents: all under /usr, including the expected files.
  local paths
  paths=$(dpkg-deb --contents "$deb" | awk '{print $6}')
  local stray
  stray=$(grep -v -e '^\./$' -e '^\./usr/' <<<"$paths" || true)
  [ -z "$stray" ] || fail "outside /usr: $stray"
  local f
  for f in "${expected[@]}"; do grep -qx "\./usr/$f" <<<"$paths" || fail "not in the package: $f"; done

  # Dependencies: the package of every shared library a program links.
  local depends
  depends=$(dpkg-deb --field "$deb" Depends | tr ',|' '\n\n' | sed 's/^ *//; s/[ (].*//')
  run extract dpkg -x "$deb" "$scratch/root"
  local exe soname path owner
  for exe in "$scratch"/root/usr/bin/*; do
    for soname in $(readelf -d "$exe" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
      # awk reads to the end: a reader that stops early would end ldconfig
      # with SIGPIPE, which pipefail counts as a failure.
      path=$(ldconfig -p | awk -v s="$soname" '$1 == s && !found { print $NF; found = 1 }')
      [ -n "$path" ] || fail "$soname not found on this system"
      owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "/usr$path" 2>/dev/null || dpkg -S "$(readlink -f "$path")" 2>/dev/null) ||
        fail "no package owns $path"
      owner=${owner%%:*}
      grep -qxF "$owner" <<<"$depends" || fail "$(basename "$exe") links $soname from $owner, which Depends lacks: $depends"
    done
  done

  check_expected "$scratch/root/usr"
  check_programs "$scratch/root/usr/bin"
  check_consumer "$scratch/root/usr"
}

case $mode in
  prefix) check_prefix ;;
  deb) check_deb ;;
  *) fail "unknown mode $mode" ;;
esac
echo "install check ($mode): ok"
