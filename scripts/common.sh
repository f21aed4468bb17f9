# Shared by scripts/run and scripts/test: install what is missing, then build.
# Sourced, not run.

set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
JOBS=$(nproc 2>/dev/null || echo 2)

# Debian packages the build and the programs need (doxygen makes the
# client's reference, which the library's package installs; libmosquitto is
# firmata-mqtt's MQTT client).
BUILD_PACKAGES=(
  g++ cmake ninja-build pkg-config
  freeglut3-dev libgl-dev libglu1-mesa-dev libx11-dev
  libpoco-dev nlohmann-json3-dev libedit-dev libmosquitto-dev
  console-setup-linux
  doxygen
)
# What the tests need on top: a headless X server, real input, screenshots,
# the sanitizer and fuzzer runtime, the Debian package tools (dpkg-shlibdeps),
# groff for the manual pages' check, XTest for the whole-program benchmark,
# lintian and desktop-file-validate for the packages' checks, and ser2net for
# the monitor's test through a serial-to-network server, and the MQTT broker
# and its command-line clients for firmata-mqtt's tests and benchmarks (openssl
# makes the certificates of the TLS test).
TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils imagemagick
  clang libclang-rt-14-dev
  dpkg-dev groff-base libxtst-dev
  procps psmisc
  lintian desktop-file-utils
  ser2net
  mosquitto mosquitto-clients openssl
)

# ensure_packages PKG...: installs the missing ones with apt-get when root,
# otherwise names the exact command and stops.
ensure_packages() {
  local missing=()
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Install them with:" >&2
    echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y --no-install-recommends "${missing[@]}"
}

# build PRESET: configures the CMake preset PRESET (CMakePresets.json) once,
# then builds it incrementally.
build() {
  (cd "$ROOT" && cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j "$JOBS")
}
