#pragma once
// PinWrites: the writes of firmata-ctl that go past the board client's
// tables. A one-shot program's client starts with a picture of the board
// that nobody sent (its tables hold what this client last sent, see
// ofQuorbel.h), so the commands that must not disturb what another
// invocation left on the board compose these messages from what the board
// reported instead.

#include <firmata-client/ofQuorbel.h>

// DIGITAL_MESSAGE for `port` with the eight levels in `bits` (bit i = pin
// 8 port + i): 90|port, lo7(bits), hi7(bits).
void writePort(ofQuorbel& board, int port, int bits);

// A PWM value or servo angle on any pin, forced: the analog message reaches
// pins 0 to 15 only, so pins from 16 on (and values beyond 14 bits) go out
// as the extended analog message F0 6F pin v0 v1 [v2] F7.
void writePinValue(ofQuorbel& board, int pin, long value);

// The sampling interval: F0 7A lo7(ms) hi7(ms) F7.
void writeSamplingInterval(ofQuorbel& board, int ms);
