#!/usr/bin/env bash
# Checks the install tree and the Debian packages as a user gets them.
#
#   check-install.sh prefix|deb|no-tests BUILD_DIR SOURCE_DIR VERSION LIBDIR [FLAGS]
#
# prefix: `cmake --install` into a scratch root under another prefix; nothing
#         lands outside the prefix, the programs run there (finding the
#         shared client there, through LD_LIBRARY_PATH: nothing is installed
#         with a run path), and the consumer fixture builds against the
#         client there twice, through the CMake package and through
#         pkg-config, and runs; the examples build there (with CMake, and
#         each with pkg-config) and run against the simulated board; poll
#         idles while the board is gone and finds it again.
# deb:    `cpack -G DEB`: three packages, firmata-monitor (the programs),
#         libfirmata-client0 (the shared library) and libfirmata-client-dev
#         (the rest of the client library); each one's name, version,
#         section, exact contents (together all that `cmake --install`
#         installs, the library under the multiarch folder) and
#         dependencies (every shared library the programs need comes from a
#         package the monitor's depends on, the client's own from
#         libfirmata-client0 of the same version); the shared library's
#         SONAME, its control files (shlibs, a symbols file that lists every
#         symbol it exports, the ldconfig trigger) and its exports (the
#         client's own symbols alone, none of the standard library's or
#         Poco's). Extracted as apt installs them, each with the runtime
#         package beside it: the programs run from the monitor's, the
#         consumer and the examples build from the library's.
# no-tests: SOURCE_DIR configured afresh with BUILD_TESTING off and
#         GoogleTest and Google Benchmark made unfindable: it configures and
#         builds (libraries and programs), with no test in it.
# The consumer fixture is SOURCE_DIR/tests/packaging/consumer; the examples
# are built from their installed copy (share/doc/libfirmata-client-dev/
# examples), which holds SOURCE_DIR/examples' CMakeLists.txt and programs.
# LIBDIR is the build's library folder under the prefix. FLAGS go to the
# consumer's compile and link (a sanitizer build's libraries need them).
# Everything is made in one scratch folder, removed at the end, as is the
# simulator started for the probe.
set -euo pipefail

mode=$1 build=$2 source=$3 version=$4 libdir=$5 flags=${6:-}
consumer=$source/tests/packaging/consumer examples=$source/examples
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

# The files of each package, relative to the prefix.
monitor_files=(
  bin/firmata-monitor bin/firmata-board-sim bin/firmata-probe bin/firmata-panel bin/firmata-decode
  bin/firmata-ctl bin/firmata-mqtt
  lib/systemd/system/firmata-mqtt@.service share/firmata-mqtt/example.conf
  share/applications/firmata-monitor.desktop share/applications/firmata-panel.desktop
  share/firmata-monitor/udev/99-firmata-com2.rules
  share/doc/firmata-monitor/copyright share/doc/firmata-monitor/changelog.Debian.gz
  share/lintian/overrides/firmata-monitor
  share/man/man1/firmata-monitor.1.gz share/man/man1/firmata-board-sim.1.gz
  share/man/man1/firmata-probe.1.gz share/man/man1/firmata-panel.1.gz
  share/man/man1/firmata-decode.1.gz share/man/man1/firmata-ctl.1.gz
  share/man/man1/firmata-mqtt.1.gz
)
runtime_files=(
  "$libdir"/libfirmata-client.so.0 "$libdir"/libfirmata-client.so.$version
  share/doc/libfirmata-client0/copyright share/doc/libfirmata-client0/changelog.Debian.gz
  share/lintian/overrides/libfirmata-client0
)
dev_files=(
  "$libdir"/libfirmata-client.a "$libdir"/libplatform-core.a "$libdir"/libfirmata-client.so
  "$libdir"/pkgconfig/firmata-client.pc
  include/firmata-client/ofQuorbel.h include/firmata-client/firmataProtocol.h
  include/firmata-client/pinReplies.h include/firmata-client/ofI2C.h include/firmata-client/ofI2CScan.h
  include/firmata-client/ofBoardSerial.h include/firmata-client/ofOneWire.h include/firmata-client/ofDS18B20.h
  include/firmata-client/ofStepper.h include/firmata-client/ofEncoder.h include/firmata-client/ofDHT.h
  include/firmata-client/ofSystemVariable.h
  include/firmata-client/ofByteSource.h include/firmata-client/ofMemorySource.h
  include/firmata-client/ofEvent.h include/firmata-client/ofSerial.h include/firmata-client/ofNetworkLink.h
  include/firmata-client/ofFormat.h include/firmata-client/ofLog.h
  include/firmata-client/ofTime.h
  include/firmata-client/ofCaptureFormat.h include/firmata-client/ofCaptureWriter.h
  include/firmata-client/ofMessageFramer.h include/firmata-client/ofMessageText.h
  include/firmata-client/ofCaptureDecoder.h include/firmata-client/ofPinTable.h
  include/firmata-client/ofSevenBit.h include/firmata-client/ofQuestionPacer.h
  "$libdir"/cmake/FirmataClient/FirmataClientConfig.cmake
  "$libdir"/cmake/FirmataClient/FirmataClientConfigVersion.cmake
  "$libdir"/cmake/FirmataClient/FirmataClientTargets.cmake
  include/firmata-client/version.h
  share/doc/libfirmata-client-dev/copyright share/doc/libfirmata-client-dev/changelog.Debian.gz
  share/doc/libfirmata-client-dev/examples/CMakeLists.txt share/doc/libfirmata-client-dev/examples/blink.cpp
  share/doc/libfirmata-client-dev/examples/pins.cpp share/doc/libfirmata-client-dev/examples/poll.cpp
  share/doc/libfirmata-client-dev/examples/i2c.cpp
  share/lintian/overrides/libfirmata-client-dev
)
# The reference Doxygen makes from the headers: as many pages as they
# need, in this folder, among them these.
reference=share/doc/libfirmata-client-dev/reference
reference_files=(
  "$reference"/index.html "$reference"/classofQuorbel.html "$reference"/ofLog_8h.html
  "$reference"/ofEvent_8h.html "$reference"/version_8h.html "$reference"/doxygen.css
)

# check_expected PREFIX FILE...: each FILE is installed under PREFIX.
check_expected() {
  local prefix=$1 f
  shift
  for f in "$@"; do [ -e "$prefix/$f" ] || fail "not installed: $f"; done
}

# start_sim BINDIR [ARG...]: the simulator from BINDIR in the background, its log in
# $scratch/sim.out; sets pty to its line.
# Further arguments go to the simulator.
start_sim() {
  local bin=$1
  shift
  # The log exists before the first look at it: the background job may open
  # it only later.
  : >"$scratch/sim.out"
  "$bin/firmata-board-sim" "$@" >"$scratch/sim.out" 2>&1 </dev/null &
  sim_pid=$!
  local i
  pty=
  for i in $(seq 100); do
    pty=$(sed -n 's/^\[[ 0-9.]*\] pty //p' "$scratch/sim.out")
    [ -n "$pty" ] && break
    sleep 0.1
  done
  [ -n "$pty" ] || fail "simulator printed no pty"
}
stop_sim() {
  kill "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
  sim_pid=
}

# check_programs BINDIR: the programs run from there, and the probe gets the
# simulator's answer through a pty.
check_programs() {
  local bin=$1
  local help
  help=$("$bin/firmata-probe" --help) && grep -q '^    firmata-probe - ' <<<"$help" || fail "firmata-probe --help"
  help=$("$bin/firmata-board-sim" --help) && grep -q '^Usage: firmata-board-sim' <<<"$help" ||
    fail "firmata-board-sim --help"
  help=$("$bin/firmata-decode" --help) && grep -q '^    firmata-decode - ' <<<"$help" || fail "firmata-decode --help"
  help=$("$bin/firmata-ctl" --help) && grep -q '^    firmata-ctl - ' <<<"$help" || fail "firmata-ctl --help"
  help=$("$bin/firmata-mqtt" --help) && grep -q '^    firmata-mqtt - ' <<<"$help" || fail "firmata-mqtt --help"
  # The monitor needs a display to run; all its libraries must be found.
  local program
  for program in firmata-monitor firmata-panel; do
    if ldd "$bin/$program" | grep 'not found'; then fail "$program misses a library"; fi
  done

  start_sim "$bin"
  local out
  out=$(timeout 60 "$bin/firmata-probe" "$pty" --timeout 20) || fail "firmata-probe $pty: exit $?: $out"
  grep -qx 'protocol 2.5, firmware firmata-board-sim 2.5' <<<"$out" || fail "probe output: $out"
  # firmata-ctl answers on standard output alone, the port listing aside.
  out=$(timeout 60 "$bin/firmata-ctl" "$pty" --timeout 20 get a0 2>/dev/null) || fail "firmata-ctl $pty get a0: exit $?: $out"
  grep -qx 'a0=[0-9]*' <<<"$out" || fail "firmata-ctl output: $out"
  stop_sim
  local code=0
  "$bin/firmata-probe" /nonexistent/probe-device >/dev/null 2>&1 || code=$?
  [ "$code" = 2 ] || fail "firmata-probe on a missing device: exit $code, not 2"
}

# check_consumer PREFIX: the fixture project finds the package there.
check_consumer() {
  local args=(-S "$consumer" -B "$scratch/consumer" -DCMAKE_PREFIX_PATH="$1" -DCMAKE_BUILD_TYPE=Release)
  if [ -n "$flags" ]; then args+=("-DCMAKE_CXX_FLAGS=$flags" "-DCMAKE_EXE_LINKER_FLAGS=$flags"); fi
  run consumer-configure cmake "${args[@]}"
  grep -q "FirmataClient_DIR:PATH=$1/$libdir/cmake/FirmataClient" "$scratch/consumer/CMakeCache.txt" ||
    fail "consumer found the package elsewhere: $(grep FirmataClient_DIR "$scratch/consumer/CMakeCache.txt")"
  run consumer-build cmake --build "$scratch/consumer"
  local out
  check_consumer_runs "$scratch/consumer/consumer"
  rm -rf "$scratch/consumer"

  # The same program with pkg-config, and no other .pc file than the
  # prefix's: the paths it gives are the prefix's.
  local pc
  pc=$(pkg_config "$1" --cflags --libs firmata-client) || fail "pkg-config firmata-client: $pc"
  grep -q -- "-lfirmata-client" <<<"$pc" || fail "pkg-config gives no -lfirmata-client: $pc"
  local dir
  for dir in libdir:"$libdir" includedir:include; do
    [ "$(cd "$(pkg_config "$1" --variable="${dir%%:*}" firmata-client)" && pwd -P)" = "$(cd "$1/${dir#*:}" && pwd -P)" ] ||
      fail "pkg-config's ${dir%%:*} is not $1/${dir#*:}: $(pkg_config "$1" --variable="${dir%%:*}" firmata-client)"
  done
  [ "$(pkg_config "$1" --modversion firmata-client)" = "$version" ] || fail "pkg-config's version is not $version"
  mkdir -p "$scratch/consumer-pc"
  # shellcheck disable=SC2086 # the flags are words
  run consumer-pc-build c++ -std=c++17 -Wall -Wextra -Werror $flags "$consumer/main.cpp" \
    -o "$scratch/consumer-pc/consumer" $pc
  check_consumer_runs "$scratch/consumer-pc/consumer"
  rm -rf "$scratch/consumer-pc"
}

# pkg_config PREFIX ARG...: pkg-config with the prefix's files alone.
pkg_config() {
  local prefix=$1
  shift
  PKG_CONFIG_LIBDIR=$prefix/$libdir/pkgconfig PKG_CONFIG_PATH= pkg-config "$@"
}

# check_consumer_runs PROGRAM: the consumer fixture, built somehow, links
# the shared client and does all it checks.
check_consumer_runs() {
  grep -q 'NEEDED.*\[libfirmata-client\.so\.0\]' <<<"$(readelf -d "$1")" || fail "$1 does not link libfirmata-client.so.0"
  local out
  out=$(timeout 60 "$1") || fail "consumer program $1: $out"
  # Its version header is the project's version, and the kit's lines went
  # to its log sink: the one line is its own.
  [ "$out" = "consumer: client $version, protocol 2.5, firmware OK" ] || fail "consumer printed: $out"
}

# check_examples PREFIX BINDIR: the examples build against the client in
# PREFIX, warning-free; blink runs two seconds against the simulator from
# BINDIR: the board is ready, pin 13 goes high and low, analog input 0 is
# printed; pins prints the simulator's 70 pins as the board describes them;
# poll prints timed readings of analog input 0 and pull-up pin 2 from its
# poll() loop; i2c finds the simulator's two I2C devices and reads one.
check_examples() {
  local installed=$1/share/doc/libfirmata-client-dev/examples f
  for f in "$examples"/CMakeLists.txt "$examples"/*.cpp; do
    cmp "$f" "$installed/$(basename "$f")" || fail "the installed examples are not those of $examples"
  done
  local args=(-S "$1/share/doc/libfirmata-client-dev/examples" -B "$scratch/examples" -DCMAKE_PREFIX_PATH="$1" -DCMAKE_BUILD_TYPE=Release
    "-DCMAKE_CXX_FLAGS=-Wall -Wextra -Werror $flags")
  if [ -n "$flags" ]; then args+=("-DCMAKE_EXE_LINKER_FLAGS=$flags"); fi
  run examples-configure cmake "${args[@]}"
  run examples-build cmake --build "$scratch/examples"
  # Each one with pkg-config too, as its header says.
  local pc
  pc=$(pkg_config "$1" --cflags --libs firmata-client) || fail "pkg-config firmata-client: $pc"
  for f in "$installed"/*.cpp; do
    # shellcheck disable=SC2086 # the flags are words
    run "examples-pc-$(basename "$f" .cpp)" c++ -std=c++17 -Wall -Wextra -Werror $flags "$f" \
      -o "$scratch/examples/pc-$(basename "$f" .cpp)" $pc
  done
  start_sim "$2"
  local out
  out=$(timeout 60 "$scratch/examples/blink" "$pty" 2) || fail "blink $pty: exit $?: $out"
  stop_sim
  grep -qx 'board ready: firmware firmata-board-sim 2.5, protocol 2.5' <<<"$out" || fail "blink output: $out"
  grep -q '^analog 0: [0-9]*$' <<<"$out" || fail "blink printed no analog input 0: $out"
  local want
  for want in 'pin 13 mode OUTPUT' 'pin 13 high' 'pin 13 low' 'analog 0 reporting on'; do
    grep -q "$want" "$scratch/sim.out" || fail "the simulator saw no \"$want\": $(cat "$scratch/sim.out")"
  done
  start_sim "$2"
  out=$(timeout 60 "$scratch/examples/pins" "$pty") || fail "pins $pty: exit $?: $out"
  stop_sim
  for want in '70 pins, 16 analog channels' 'pin 0  (none)  now SERIAL 0' \
    'pin 20  INPUT(1) OUTPUT(1) SERVO(14) I2C(1) PULLUP(1)  now OUTPUT 0' \
    'pin 69  INPUT(1) OUTPUT(1) ANALOG(10) SERVO(14) PULLUP(1)  analog 15  now ANALOG 0'; do
    grep -qxF "$want" <<<"$out" || fail "pins printed no line \"$want\": $out"
  done
  # poll: readings alone on standard output, each with its arrival time;
  # the kit's lines (the listing) through its log sink on standard error.
  start_sim "$2"
  out=$(timeout 60 "$scratch/examples/poll" "$pty" 2 2>"$scratch/poll.err") || fail "poll $pty: exit $?: $out"
  stop_sim
  grep -q '^analog 0: [0-9]* at [0-9.]* s$' <<<"$out" || fail "poll printed no timed analog input 0: $out"
  grep -q '^pin 2: 1 at [0-9.]* s$' <<<"$out" || fail "poll printed no pull-up pin 2 high: $out"
  if grep -v -e '^analog 0: ' -e '^pin 2: ' <<<"$out"; then fail "poll printed more than readings"; fi
  grep -q '^OF_NOTICE: ofSerial: listing devices' "$scratch/poll.err" || fail "poll's sink had no listing: $(cat "$scratch/poll.err")"
  grep -q 'pin 2 mode PULLUP' "$scratch/sim.out" || fail "the simulator saw no pin 2 mode PULLUP"
  check_poll_comes_back "$scratch/examples/pc-poll" "$2"
  # i2c: the simulator's two devices found, the first one's registers read.
  start_sim "$2"
  out=$(timeout 60 "$scratch/examples/i2c" "$pty") || fail "i2c $pty: exit $?: $out"
  stop_sim
  grep -qx 'found 0x48 0x50' <<<"$out" || fail "i2c found other devices: $out"
  grep -qx '0x48: 19 80 00 00 00 00 00 00' <<<"$out" || fail "i2c read other registers of 0x48: $out"
  rm -rf "$scratch/examples"
}

# check_poll_comes_back POLL BINDIR: poll, on a board that goes away and
# comes back under the same name (the simulator from BINDIR, on a link in
# the scratch folder): while it is gone poll sleeps (under 1 % of a core,
# its own CPU time read from /proc), and it finds the board again by
# itself, sets it up anew and prints readings again.
check_poll_comes_back() {
  local poll=$1 bin=$2 link=$scratch/board
  start_sim "$bin" --link "$link"
  "$poll" "$link" 14 >"$scratch/poll.out" 2>"$scratch/poll.err" &
  local poll_pid=$! i
  # wait_for WHAT FILE PATTERN: up to 10 s for PATTERN in FILE.
  wait_for() {
    for i in $(seq 100); do
      grep -q "$3" "$2" && return 0
      sleep 0.1
    done
    kill "$poll_pid" 2>/dev/null || true
    fail "poll: no $1: $(cat "$scratch/poll.out" "$scratch/poll.err")"
  }
  wait_for "reading" "$scratch/poll.out" '^analog 0: '
  stop_sim
  wait_for "word of the board gone" "$scratch/poll.err" 'is gone; looking for it$'
  local ticks hz before after
  hz=$(getconf CLK_TCK)
  ticks() { awk '{print $14 + $15}' "/proc/$poll_pid/stat"; }
  before=$(ticks)
  sleep 3
  after=$(ticks)
  # Under 1 % of a core over 3 s.
  [ $(((after - before) * 100)) -lt $((3 * hz)) ] ||
    fail "poll used $((after - before)) ticks of $((3 * hz)) while the board was gone"
  local readings
  readings=$(grep -c '^analog 0: ' "$scratch/poll.out")
  start_sim "$bin" --link "$link"
  wait_for "word of the board back" "$scratch/poll.err" 'is there again$'
  for i in $(seq 100); do
    [ "$(grep -c '^analog 0: ' "$scratch/poll.out")" -gt "$readings" ] && break
    sleep 0.1
  done
  [ "$(grep -c '^analog 0: ' "$scratch/poll.out")" -gt "$readings" ] || fail "poll printed no reading after the board came back"
  grep -q 'analog 0 reporting on' "$scratch/sim.out" || fail "poll did not set the board up again"
  local code=0
  wait "$poll_pid" || code=$?
  [ "$code" = 0 ] || fail "poll exited $code: $(cat "$scratch/poll.err")"
  stop_sim
}

check_prefix() {
  local root=$scratch/root prefix=/opt/firmata-check
  DESTDIR=$root run install cmake --install "$build" --prefix "$prefix"
  local outside
  outside=$(find "$root" -mindepth 1 \( -type f -o -type l \) ! -path "$root$prefix/*")
  [ -z "$outside" ] || fail "installed outside the prefix: $outside"
  check_expected "$root$prefix" "${monitor_files[@]}" "${runtime_files[@]}" "${dev_files[@]}" "${reference_files[@]}"
  check_reference "$root$prefix"
  # Installed programs carry no run path: they find the shared client where
  # the system's loader is told to look.
  export LD_LIBRARY_PATH=$root$prefix/$libdir
  check_programs "$root$prefix/bin"
  check_consumer "$root$prefix"
  check_examples "$root$prefix" "$root$prefix/bin"
}

# check_reference PREFIX: the reference's pages under PREFIX name the
# client's calls and its version, show the headers as they are included,
# and reach jQuery through the link to Debian's copy.
check_reference() {
  local dir=$1/$reference
  grep -q 'getFileDescriptor' "$dir/classofQuorbel.html" || fail "the reference does not document ofQuorbel"
  grep -q "$version" "$dir/index.html" || fail "the reference's main page does not give version $version"
  grep -q 'firmata-client/ofQuorbel.h' "$dir/classofQuorbel.html" || fail "the reference names no header as included"
  [ "$(readlink "$dir/jquery.js")" = ../../../javascript/jquery/jquery.js ] || fail "the reference's jquery.js is no link to Debian's"
  if grep -rlE '/work/|/tmp/|/home/' "$dir" | grep .; then fail "the reference names the build's folders"; fi
}

# check_package DEB NAME SECTION FILES...: the package's fields, and its
# files are exactly FILES under /usr, besides the reference's pages (the
# configuration's export file for the build type comes with
# FirmataClientTargets.cmake). Prints its contents.
check_package() {
  local deb=$1 name=$2 section=$3
  shift 3
  [ "$(dpkg-deb --field "$deb" Package)" = "$name" ] || fail "$deb: package name"
  [ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "$name: version $(dpkg-deb --field "$deb" Version), not $version"
  [ "$(dpkg-deb --field "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || fail "$name: architecture"
  [ "$(dpkg-deb --field "$deb" Section)" = "$section" ] || fail "$name: section $(dpkg-deb --field "$deb" Section)"
  [ -n "$(dpkg-deb --field "$deb" Description)" ] || fail "$name: no description"
  local paths files want
  paths=$(dpkg-deb --contents "$deb" | awk '{print $6}')
  files=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./usr/||' |
    grep -v -e '/FirmataClientTargets-[a-z]*\.cmake$' -e "^$reference/" | sort)
  want=$(printf '%s\n' "$@" | sort)
  [ "$files" = "$want" ] || fail "$name: contents differ (< package, > expected):
$(diff <(echo "$files") <(echo "$want") || true)"
  local stray
  stray=$(grep -v -e '^\./$' -e '^\./usr/' <<<"$paths" || true)
  [ -z "$stray" ] || fail "$name: outside /usr: $stray"
}

# check_runtime_package DEB: the shared library's SONAME, its control files
# and what it exports.
check_runtime_package() {
  local deb=$1 root=$scratch/runtime
  run extract-runtime dpkg -x "$deb" "$root"
  local library=$root/usr/$libdir/libfirmata-client.so.$version
  grep -q 'SONAME.*\[libfirmata-client\.so\.0\]' <<<"$(readelf -d "$library")" || fail "libfirmata-client.so.$version has no SONAME libfirmata-client.so.0"
  [ "$(readlink "$root/usr/$libdir/libfirmata-client.so.0")" = "libfirmata-client.so.$version" ] ||
    fail "libfirmata-client.so.0 is no link to libfirmata-client.so.$version"
  mkdir "$scratch/control"
  dpkg-deb --control "$deb" "$scratch/control"
  [ "$(cat "$scratch/control/shlibs")" = "libfirmata-client 0 libfirmata-client0 (>= $version)" ] ||
    fail "shlibs: $(cat "$scratch/control/shlibs")"
  [ "$(cat "$scratch/control/triggers")" = "activate-noawait ldconfig" ] || fail "triggers: $(cat "$scratch/control/triggers")"
  local f
  for f in postinst postrm; do [ ! -e "$scratch/control/$f" ] || fail "libfirmata-client0 has a $f (the trigger does its work)"; done
  [ "$(head -1 "$scratch/control/symbols")" = "libfirmata-client.so.0 libfirmata-client0 #MINVER#" ] ||
    fail "symbols: $(head -1 "$scratch/control/symbols")"
  # The symbols file lists exactly what the library exports, each as of
  # this version; and that is the client's own, nothing of the standard
  # library's, Poco's or the compiler's.
  local exported listed
  exported=$(nm -D --defined-only --format=posix "$library" | awk '{print $1}' | sort -u)
  listed=$(sed -n "s/^ \(.*\)@Base $version\$/\1/p" "$scratch/control/symbols" | sort -u)
  [ -n "$exported" ] && [ "$exported" = "$listed" ] || fail "the symbols file does not list what the library exports:
$(diff <(echo "$exported") <(echo "$listed") || true)"
  [ "$(grep -c '^ ' "$scratch/control/symbols")" = "$(wc -l <<<"$listed")" ] || fail "symbols lines of another form"
  local foreign demangled
  demangled=$(c++filt <<<"$exported")
  foreign=$(grep -E '^(typeinfo (name )?for |vtable for |VTT for |guard variable for |construction vtable for )?(void |bool |int )?(std::|Poco::|__gnu_cxx::|__cxxabi|DW\.ref)' <<<"$demangled" || true)
  [ -z "$foreign" ] || fail "libfirmata-client.so.0 exports what is not the client's: $(head -5 <<<"$foreign")"
  # (grep reads a variable: one that stops early would end a writer in a
  # pipe with SIGPIPE, which pipefail counts as a failure.)
  grep -q '^ofQuorbel::connect(' <<<"$demangled" || fail "libfirmata-client.so.0 does not export ofQuorbel::connect"
  rm -rf "$root" "$scratch/control"
}

check_deb() {
  command -v dpkg-shlibdeps >/dev/null || fail "dpkg-shlibdeps missing: install dpkg-dev"
  run cpack cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/pkg"
  local arch monitor runtime dev
  arch=$(dpkg --print-architecture)
  monitor=$scratch/pkg/firmata-monitor_${version}_$arch.deb
  runtime=$scratch/pkg/libfirmata-client0_${version}_$arch.deb
  dev=$scratch/pkg/libfirmata-client-dev_${version}_$arch.deb
  local debs
  debs=$(cd "$scratch/pkg" && ls ./*.deb)
  [ "$debs" = "$(printf './%s\n' "$(basename "$monitor")" "$(basename "$runtime")" "$(basename "$dev")" | sort)" ] ||
    fail "expected the three packages, got: $debs"

  # The library under Debian's multiarch folder, as Debian's own are.
  [ "$libdir" = "lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)" ] || fail "library folder $libdir is not multiarch"
  check_package "$monitor" firmata-monitor electronics "${monitor_files[@]}"
  check_package "$runtime" libfirmata-client0 libs "${runtime_files[@]}"
  check_package "$dev" libfirmata-client-dev libdevel "${dev_files[@]}"
  check_runtime_package "$runtime"
  local f dev_paths
  dev_paths=$(dpkg-deb --contents "$dev" | awk '{print $6}')
  for f in "${reference_files[@]}"; do
    grep -qxF "./usr/$f" <<<"$dev_paths" || fail "libfirmata-client-dev lacks $f"
  done

  # Together the packages hold all that an install of the build does.
  DESTDIR=$scratch/all run install cmake --install "$build" --prefix /usr
  local installed packaged
  installed=$(cd "$scratch/all/usr" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort)
  packaged=$( (dpkg-deb --contents "$monitor"; dpkg-deb --contents "$runtime"; dpkg-deb --contents "$dev") | awk '$1 !~ /^d/ {print $6}' |
    sed 's|^\./usr/||' | sort)
  [ "$installed" = "$packaged" ] || fail "installed but in no package (<), or the reverse (>):
$(diff <(echo "$installed") <(echo "$packaged") || true)"

  # The library's: what building against it needs besides itself.
  local dev_depends
  dev_depends=$(dpkg-deb --field "$dev" Depends | tr ',' '\n' | sed 's/^ *//; s/[ (].*//')
  grep -qx 'libpoco-dev' <<<"$dev_depends" || fail "libfirmata-client-dev does not depend on libpoco-dev"
  grep -qx 'libjs-jquery' <<<"$dev_depends" || fail "libfirmata-client-dev does not depend on libjs-jquery"
  local same="libfirmata-client0 (= $version)"
  grep -qxF "$same" <<<"$(dpkg-deb --field "$dev" Depends | tr ',' '\n' | sed 's/^ *//')" ||
    fail "libfirmata-client-dev does not depend on $same"
  grep -qxF "$same" <<<"$(dpkg-deb --field "$monitor" Depends | tr ',' '\n' | sed 's/^ *//')" ||
    fail "firmata-monitor does not depend on $same"

  # The monitor's: the package of every shared library a program links.
  local depends
  depends=$(dpkg-deb --field "$monitor" Depends | tr ',|' '\n\n' | sed 's/^ *//; s/[ (].*//')
  # The shell of firmata-ctl edits its lines with libedit.
  grep -qx 'libedit2' <<<"$depends" || fail "firmata-monitor does not depend on libedit2: $depends"
  # Each with the shared library beside it, as apt installs them.
  run extract-monitor dpkg -x "$monitor" "$scratch/monitor"
  run extract-dev dpkg -x "$dev" "$scratch/dev"
  run extract-runtime-monitor dpkg -x "$runtime" "$scratch/monitor"
  run extract-runtime-dev dpkg -x "$runtime" "$scratch/dev"
  local exe soname path owner
  for exe in "$scratch"/monitor/usr/bin/*; do
    grep -q 'NEEDED.*\[libfirmata-client\.so\.0\]' <<<"$(readelf -d "$exe")" ||
      fail "$(basename "$exe") does not link the shared client"
    for soname in $(readelf -d "$exe" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
      # The client's own comes from its runtime package (above).
      [ "$soname" = libfirmata-client.so.0 ] && continue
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

  export LD_LIBRARY_PATH=$scratch/monitor/usr/$libdir
  check_programs "$scratch/monitor/usr/bin"
  check_reference "$scratch/dev/usr"
  check_consumer "$scratch/dev/usr"
  check_examples "$scratch/dev/usr" "$scratch/monitor/usr/bin"
}

check_no_tests() {
  local dir=$scratch/no-tests
  run no-tests-configure cmake -S "$source" -B "$dir" -G Ninja -DBUILD_TESTING=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
  run no-tests-build cmake --build "$dir" -j "$(nproc)"
  local listed
  listed=$(ctest --test-dir "$dir" -N | sed -n 's/^Total Tests: //p')
  [ "$listed" = 0 ] || fail "BUILD_TESTING=OFF still configures $listed tests"
  local f
  for f in monitor/firmata-monitor panel/firmata-panel probe/firmata-probe board-sim/firmata-board-sim \
    decode/firmata-decode ctl/firmata-ctl mqtt/firmata-mqtt; do
    [ -x "$dir/$f" ] || fail "BUILD_TESTING=OFF did not build $f"
  done
}

case $mode in
  prefix) check_prefix ;;
  deb) check_deb ;;
  no-tests) check_no_tests ;;
  *) fail "unknown mode $mode" ;;
esac
echo "install check ($mode): ok"
