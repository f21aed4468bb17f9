#pragma once
// Pump: runs the board client's pump while firmata-ctl waits for something
// (an answer, a reading, a condition, the end of a sleep), and tells why
// the wait ended. Every wait of the program goes through here, so a lost
// line and Ctrl-C end each of them the same way.

#include <chrono>
#include <functional>

#include <firmata-client/ofQuorbel.h>

#include "InterruptWatch.h"

using CtlClock = std::chrono::steady_clock;

// The time `seconds` from now.
CtlClock::time_point ctlAfter(double seconds);

enum class PumpEnd {
    Done,         // what was waited for happened
    TimedOut,     // the deadline passed first
    LinkLost,     // the line hung up or the device went away
    Interrupted,  // Ctrl-C or SIGTERM
};

class Pump {
public:
    Pump(ofQuorbel& board, InterruptWatch& interrupts) : board_(board), interrupts_(interrupts) {}

    // Pumps the client (every PUMP_PAUSE) until done() answers true after a
    // pump, the deadline passes, the line is lost or a signal arrives.
    // `again`, when given, is called every `interval` while waiting: to ask
    // a question again whose answer has not come.
    PumpEnd until(const std::function<bool()>& done, CtlClock::time_point deadline,
                  const std::function<void()>& again = {},
                  std::chrono::milliseconds interval = std::chrono::milliseconds(1000));

    // Pumps until the deadline (a sleep that keeps reading the line).
    PumpEnd sleepUntil(CtlClock::time_point deadline);

    // One pump: hands queued output to the line and parses what came.
    void once() { board_.update(); }

    ofQuorbel& board() { return board_; }

private:
    // Short against the line's pace (a 57600-baud line brings about 6
    // bytes a millisecond, the client takes thousands per pump) and against
    // the times a script waits for; long enough not to spin.
    static constexpr std::chrono::milliseconds PUMP_PAUSE{1};

    ofQuorbel& board_;
    InterruptWatch& interrupts_;
};
