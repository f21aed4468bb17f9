#pragma once
// BoardWait: the one waiting loop of the console programs (firmata-ctl and
// the probe). Whatever a program waits for (the board's first answer, a
// reply, a reading, a condition, the end of a sleep or of a watch, a bus
// scan), it waits here: the loop pumps the client, asks the caller whether
// what it waits for happened, and ends as soon as the line is lost or a stop
// signal arrived (StopSignals.h), at every pump. So Ctrl-C and SIGTERM end
// every wait by construction, within one pump pause, and every wait says
// why it ended the same way.
//
// Times are on the kit's clock (ofGetElapsedTimeMillis(), ofTime.h), as the
// client's own liveness times are: a test's ofManualClock moves the
// deadlines. The pause between two pumps is real sleep.

#include <cstdint>
#include <functional>

#include <firmata-client/ofQuorbel.h>

#include "StopSignals.h"

// A moment on the kit's clock, in milliseconds.
using WaitTime = std::uint64_t;
// A deadline that never comes.
constexpr WaitTime WAIT_FOREVER = UINT64_MAX;

// Now, `seconds` from now (rounded to the millisecond), and the seconds
// from `start` to now.
WaitTime waitNow();
WaitTime waitAfter(double seconds);
double waitSecondsSince(WaitTime start);

enum class WaitEnd {
    Done,      // what was waited for happened
    TimedOut,  // the deadline passed first
    LinkLost,  // the line hung up or the device went away
    Stopped,   // a stop signal arrived (Ctrl-C, SIGTERM)
};

class BoardWait {
public:
    // Short against the line's pace (a 57600-baud line brings about 6 bytes
    // a millisecond, one pump takes 512) and against a stop's half second;
    // long enough not to spin.
    static constexpr int DEFAULT_PAUSE_MS = 1;
    // How often until() calls `again` by default.
    static constexpr double AGAIN_SECONDS = 1.0;

    // Pumps `board` and looks at `stop`; both must outlive the wait.
    BoardWait(ofQuorbel& board, StopSignals& stop, int pauseMs = DEFAULT_PAUSE_MS);

    // Pumps the client, then, in this order: done() answers true: Done; the
    // line is lost: LinkLost; a stop signal arrived: Stopped; the deadline
    // passed: TimedOut; otherwise `again`, when given, is called once every
    // `againSeconds` (to ask a question again whose answer has not come),
    // the pause is slept and the loop goes on. done() is called after every
    // pump and may do work of its own (a scan's update()).
    WaitEnd until(const std::function<bool()>& done, WaitTime deadline, const std::function<void()>& again = {},
                  double againSeconds = AGAIN_SECONDS);

    // Pumps until the deadline (a sleep that keeps reading the line): Done
    // then, or LinkLost, or Stopped. `afterPump`, when given, is called
    // after every pump (to show what came).
    WaitEnd sleepUntil(WaitTime deadline, const std::function<void()>& afterPump = {});

    // Whether a board answers, without a fixed settle time: the client's
    // handshake (ofQuorbel::startHandshake(): the protocol version and the
    // firmware report asked at once and about once a second) until a
    // complete message comes from the board (an answer, or the announcement
    // of a board that has just started); then the handshake stops, so the
    // board hears only the program's commands from there on. Done, or why
    // not. A board that resets when its port opens loses what it hears while
    // its boot loader runs and announces itself when it starts (within about
    // 2 s); one that was already running answers the first question at once.
    WaitEnd untilAnswering(WaitTime deadline);

    // A confirmed write that a stop signal can end: the client's
    // startConfirm(timeoutSeconds) (ofQuorbel.h, "Confirmed writes"), then
    // the pump until its state is decided. Done when the board confirmed;
    // TimedOut when it did not in time (or the link would not take the
    // question); LinkLost, Stopped. A program that stops on signals uses
    // this, not the client's blocking confirm(), which no signal ends.
    WaitEnd untilConfirmed(double timeoutSeconds = ofQuorbel::CONFIRM_TIMEOUT_SECONDS);

    ofQuorbel& board() { return board_; }
    StopSignals& stopSignals() { return stop_; }

private:
    ofQuorbel& board_;
    StopSignals& stop_;
    int pauseMs_;
};
