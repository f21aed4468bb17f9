#pragma once
// ProbePacing: how the probe waits for the board. It pumps the client every
// few milliseconds and asks again, once a second, for an answer that is
// still missing (a board that resets when its port opens may lose the first
// questions while it starts).

#include <chrono>

#include <firmata-client/ofQuorbel.h>
#include <firmata-client/ofTime.h>

using ProbeClock = std::chrono::steady_clock;

// Pause between two pumps: short against the line's pace (a 57600-baud
// line delivers about 6 bytes per millisecond, the client's buffer takes
// thousands), long enough not to spin.
constexpr int PUMP_INTERVAL_MS = 5;
// Pause before a question is asked again while its answer is missing.
constexpr auto REASK_INTERVAL = std::chrono::seconds(1);

// The time `seconds` from now.
inline ProbeClock::time_point probeAfter(double seconds) {
    return ProbeClock::now() +
           std::chrono::duration_cast<ProbeClock::duration>(std::chrono::duration<double>(seconds));
}

// One pump of the client, then the pause.
inline void pumpOnce(ofQuorbel& board) {
    board.update();
    ofSleepMillis(PUMP_INTERVAL_MS);
}
