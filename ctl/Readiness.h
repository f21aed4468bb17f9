#pragma once
// Readiness: whether a board answers, without a fixed settle time. The
// board is asked for its protocol version every READINESS_ASK_INTERVAL
// until a version arrives (asked for, or the announcement of a board that
// has just started) or the deadline passes.
//
// A board that resets when its port opens loses what it hears while its
// boot loader runs and announces itself when it starts (within about 2 s);
// a board that was already running answers the first question at once.
// This is the one place that decides when the board counts as there, so it
// can give way to the client's own handshake.

#include <chrono>

#include "Pump.h"

constexpr std::chrono::milliseconds READINESS_ASK_INTERVAL{250};

// Asks and pumps until the board answers: PumpEnd::Done, or why not.
// `versionAnswers` counts the version answers the caller has seen (it
// listens on the client's event); the wait ends when it grows.
PumpEnd awaitBoard(Pump& pump, const int& versionAnswers, CtlClock::time_point deadline);
