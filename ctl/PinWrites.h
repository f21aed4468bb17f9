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
