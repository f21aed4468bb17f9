/*
 * Keeps the board client running in short steps and reports why a wait ended; sleepUntil() is
 * until() with a condition that is never met.
 */
#include "Pump.h"

#include <thread>

CtlClock::time_point ctlAfter(double seconds) {
    return CtlClock::now() + std::chrono::duration_cast<CtlClock::duration>(std::chrono::duration<double>(seconds));
}

PumpEnd Pump::until(const std::function<bool()>& done, CtlClock::time_point deadline,
                    const std::function<void()>& again, std::chrono::milliseconds interval) {
    CtlClock::time_point nextAsk = CtlClock::now() + interval;
    for (;;) {
        board_.update();
        // Asked before the other tests, so an answer that arrives just as the deadline passes or
        // the line drops still counts.
        if (done()) return PumpEnd::Done;
        if (board_.isLinkLost()) return PumpEnd::LinkLost;
        if (interrupts_.interrupted()) return PumpEnd::Interrupted;
        const CtlClock::time_point now = CtlClock::now();
        if (now >= deadline) return PumpEnd::TimedOut;
        if (again && now >= nextAsk) {
            again();
            nextAsk = now + interval;
        }
        std::this_thread::sleep_for(PUMP_PAUSE);
    }
}

PumpEnd Pump::sleepUntil(CtlClock::time_point deadline) {
    const PumpEnd end = until([] { return false; }, deadline);
    // For a sleep, reaching the deadline is success; the other two ends pass through.
    return end == PumpEnd::TimedOut ? PumpEnd::Done : end;
}
