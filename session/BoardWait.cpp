/*
 * Pumps the board client in one loop, until(), and reports why the loop ended. The other waits
 * reuse it with their own done test, and translate its result where a time-out or a decided state
 * means something else to their caller. They share the client, the stop signals and the
 * millisecond clock.
 */
#include "BoardWait.h"

#include <algorithm>
#include <cmath>

#include <firmata-client/ofTime.h>

WaitTime waitNow() { return ofGetElapsedTimeMillis(); }

WaitTime waitAfter(double seconds) {
    return waitNow() + WaitTime(std::llround(std::max(0.0, seconds) * 1000.0));
}

double waitSecondsSince(WaitTime start) {
    const WaitTime now = waitNow();
    // The times are unsigned: a start still ahead of now would wrap to a huge number, so it gives
    // 0.
    return now > start ? double(now - start) / 1000.0 : 0.0;
}

BoardWait::BoardWait(ofQuorbel& board, StopSignals& stop, int pauseMs)
    : board_(board), stop_(stop), pauseMs_(pauseMs) {}

WaitEnd BoardWait::until(const std::function<bool()>& done, WaitTime deadline, const std::function<void()>& again,
                         double againSeconds) {
    const WaitTime interval = WaitTime(std::llround(std::max(0.001, againSeconds) * 1000.0));
    WaitTime nextAgain = waitNow() + interval;
    for (;;) {
        board_.update();
        // Asked before the line and the deadline, so an answer brought by the last pump still
        // counts.
        if (done()) return WaitEnd::Done;
        if (board_.isLinkLost()) return WaitEnd::LinkLost;
        if (stop_.stopped()) return WaitEnd::Stopped;
        const WaitTime now = waitNow();
        if (now >= deadline) return WaitEnd::TimedOut;
        if (again && now >= nextAgain) {
            again();
            // Counted from now, not from the missed moment: at 1000 ms, a call made late at 2500
            // puts the next at 3500, without a burst.
            nextAgain = now + interval;
        }
        ofSleepMillis(uint64_t(pauseMs_));
    }
}

WaitEnd BoardWait::sleepUntil(WaitTime deadline, const std::function<void()>& afterPump) {
    const WaitEnd end = until(
        [&] {
            if (afterPump) afterPump();
            return false;
        },
        deadline);
    return end == WaitEnd::TimedOut ? WaitEnd::Done : end;
}

WaitEnd BoardWait::untilAnswering(WaitTime deadline) {
    board_.startHandshake();
    const WaitEnd end = until([&] { return board_.getLinkState() == ofLinkState::answering; }, deadline);
    board_.stopHandshake();
    return end;
}

WaitEnd BoardWait::untilConfirmed(double timeoutSeconds) {
    if (!board_.startConfirm(timeoutSeconds)) return board_.isLinkLost() ? WaitEnd::LinkLost : WaitEnd::TimedOut;
    const WaitEnd end = until([&] { return board_.getConfirmState() != ofConfirmState::waiting; }, WAIT_FOREVER);
    if (end != WaitEnd::Done) return end;
    if (board_.getConfirmState() == ofConfirmState::confirmed) return WaitEnd::Done;
    // A lost line may also have ended the waiting state, and until() asks done first, so the loss
    // is looked for again here.
    return board_.isLinkLost() ? WaitEnd::LinkLost : WaitEnd::TimedOut;
}
