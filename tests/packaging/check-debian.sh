#!/usr/bin/env bash
# Checks the Debian packages as Debian's own tools see them. Every package
# that `cpack -G DEB` makes of BUILD_DIR is checked, whatever it holds.
#
#   check-debian.sh lintian|desktop BUILD_DIR SOURCE_DIR VERSION
#
# lintian: lintian finds no error and no warning in any package (the
#          findings a package overrides, in /usr/share/lintian/overrides/,
#          are listed but pass; so are the informational ones). Each
#          package's changelog.Debian.gz is SOURCE_DIR's
#          packaging/deb/changelog compressed as gzip -9n does, byte for
#          byte, and its newest entry is for VERSION, the package's version.
# desktop: every desktop entry in the packages passes desktop-file-validate
#          without an error or a warning, and the monitor's is among them.
# The packages are made and extracted in a scratch folder, removed at the
# end.
set -euo pipefail

mode=$1 build=$2 source=$3 version=$4
changelog=$source/packaging/deb/changelog
scratch=$(mktemp -d /tmp/firmata-debian-check-XXXXXX)
trap 'rm -rf "$scratch"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/pkg" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack"; }
debs=("$scratch"/pkg/*.deb)
[ -e "${debs[0]}" ] || fail "cpack made no package"

check_lintian() {
  command -v lintian >/dev/null || fail "lintian missing: install lintian"
  local deb name out
  for deb in "${debs[@]}"; do
    name=$(dpkg-deb --field "$deb" Package)
    # Every finding is printed, overridden ones too (with their reasons);
    # the verdict is taken from the printed ones, since lintian's own
    # --fail-on also counts those overridden when they are shown.
    out=$(lintian --fail-on none --display-info --show-overrides "$deb" 2>&1) || fail "lintian on $name: exit $?: $out"
    # lintian says so when it runs as root (as in a container).
    out=$(grep -v '^running with root privileges is not recommended!$' <<<"$out" || true)
    [ -z "$out" ] || printf '%s\n' "$out"
    if grep -q '^[EW]: ' <<<"$out"; then fail "lintian finds errors or warnings in $name"; fi

    local doc=$scratch/$name
    dpkg -x "$deb" "$doc"
    doc=$doc/usr/share/doc/$name
    [ -f "$doc/changelog.Debian.gz" ] || fail "$name: no changelog.Debian.gz"
    cmp -s <(gzip -9nc <"$changelog") "$doc/changelog.Debian.gz" ||
      fail "$name: changelog.Debian.gz is not packaging/deb/changelog compressed by gzip -9n"
    local newest
    newest=$(dpkg-parsechangelog -l "$changelog" -S Version)
    [ "$newest" = "$version" ] && [ "$(dpkg-deb --field "$deb" Version)" = "$version" ] ||
      fail "$name: version $(dpkg-deb --field "$deb" Version), changelog's newest entry $newest, project $version"
  done
}

check_desktop() {
  command -v desktop-file-validate >/dev/null || fail "desktop-file-validate missing: install desktop-file-utils"
  local deb entries=() entry out
  for deb in "${debs[@]}"; do dpkg -x "$deb" "$scratch/root"; done
  shopt -s nullglob
  entries=("$scratch"/root/usr/share/applications/*.desktop)
  shopt -u nullglob
  [ -f "$scratch/root/usr/share/applications/firmata-monitor.desktop" ] ||
    fail "no package holds firmata-monitor.desktop"
  for entry in "${entries[@]}"; do
    out=$(desktop-file-validate "$entry" 2>&1) || fail "$(basename "$entry"): $out"
    if grep -E ': (error|warning): ' <<<"$out"; then fail "$(basename "$entry") has warnings"; fi
    [ -z "$out" ] || printf '%s\n' "$out"
    echo "$(basename "$entry"): valid"
  done
}

case $mode in
  lintian) check_lintian ;;
  desktop) check_desktop ;;
  *) fail "unknown mode $mode" ;;
esac
echo "Debian check ($mode): ok"
