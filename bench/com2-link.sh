# Shared by the whole-program scripts: the device name that the simulator
# links its pty at and the monitor opens. Sourced, not run; needs $build.
#
# Needs root (creating the name under /dev) and the name free: if it exists
# (another run or a test holds it) this waits up to two minutes for it to go.
# The meters append each simulator's pty path to $ptys; at exit a link still
# pointing at one of them is ours and is removed (the simulator removes it
# itself unless it was killed).

link=/dev/COM2

[ "$(id -u)" = 0 ] || { echo "$(basename "$0"): needs root (creates $link)" >&2; exit 1; }

for _ in $(seq 1 240); do
  [ -e "$link" ] || [ -L "$link" ] || break
  sleep 0.5
done
if [ -e "$link" ] || [ -L "$link" ]; then
  echo "$(basename "$0"): $link is in use; try again later" >&2
  exit 1
fi

ptys=$(mktemp)
cleanup() {
  if [ -L "$link" ] && grep -qxF "$(readlink "$link")" "$ptys"; then rm -f "$link"; fi
  rm -f "$ptys"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores, $(uname -r)"
