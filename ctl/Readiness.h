#pragma once
// Readiness: whether a board answers, without a fixed settle time. The
// client's handshake asks for the protocol version and the firmware report
// (about once a second, the first time at once) until a complete message
// comes from the board: an answer, or the announcement of a board that has
// just started. Then the handshake stops, so that the board hears only the
// commands from there on.
//
// A board that resets when its port opens loses what it hears while its
// boot loader runs and announces itself when it starts (within about 2 s);
// a board that was already running answers the first question at once.

#include "Pump.h"

// Asks and pumps until the board answers: PumpEnd::Done, or why not.
PumpEnd awaitBoard(Pump& pump, CtlClock::time_point deadline);
