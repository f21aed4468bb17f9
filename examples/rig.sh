#!/bin/sh
# A small test rig with firmata-ctl: power the device under test from pin 7,
# wait for its ready line on pin 8, check its supply on analog input 0, and
# say what failed through the exit status, as CI understands it.
#
#   examples/rig.sh DEVICE        (e.g. /dev/ttyACM0, or the simulator's pty)
set -eu
device=${1:?usage: rig.sh DEVICE}

# One link for the whole run: a board that resets when its port opens keeps
# what was set, and the rig does not wait for it to restart at every step.
firmata-ctl "$device" run - <<'SCRIPT'
# power on, and let the device start
set 7=1
sleep 0.2
# its ready line, then a supply between about 2 V and 4.5 V (of 5 V, 10 bits)
wait 8=1 --timeout 5
wait a0>400 a0<920 --timeout 2
SCRIPT
echo "rig: the device on $device is up" >&2
firmata-ctl "$device" --json get a0 8
