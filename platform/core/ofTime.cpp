#include <firmata-client/ofTime.h>

#include <chrono>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;

Clock::time_point& reference() {
    static Clock::time_point start = Clock::now();
    return start;
}

// Take the reference point at start-up, not at the first read.
const bool kStarted = (reference(), true);

// The manual clock in use, if any (the newest one alive).
ofManualClock* manualClock = nullptr;
}  // namespace

uint64_t ofGetElapsedTimeMillis() {
    (void)kStarted;
    if (manualClock) return manualClock->now_ - manualClock->reference_;
    auto d = Clock::now() - reference();
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

float ofGetElapsedTimef() { return float(ofGetElapsedTimeMillis()) / 1000.0f; }

void ofResetElapsedTimeCounter() {
    if (manualClock) {
        manualClock->reference_ = manualClock->now_;
        return;
    }
    reference() = Clock::now();
}

void ofSleepMillis(uint64_t ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

ofManualClock::ofManualClock() : previous_(manualClock) { manualClock = this; }

ofManualClock::~ofManualClock() { manualClock = previous_; }

void ofManualClock::advanceMillis(uint64_t ms) { now_ += ms; }
