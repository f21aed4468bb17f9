#pragma once
// Elapsed time since the run began.
//
// The reference point is set when the process starts and again by
// ofResetElapsedTimeCounter(), which the window's run calls just before the
// application's set-up hook, so time read during set-up is close to 0.
// The clock is monotonic: it never jumps with the wall clock.
//
// Tests can replace the clock: while an ofManualClock exists, elapsed time
// is read from it and moves only when the test advances it, so code that
// waits on elapsed time (the board client's 10-second settle delay) is
// tested exactly and in no time. Sleeping is not affected.

#include <cstdint>

// Milliseconds since the reference point.
uint64_t ofGetElapsedTimeMillis();

// Seconds since the reference point, with millisecond resolution.
float ofGetElapsedTimef();

// Moves the reference point to now.
void ofResetElapsedTimeCounter();

// Sleeps the calling thread for `ms` milliseconds (0 returns at once).
void ofSleepMillis(uint64_t ms);

// ofManualClock: elapsed time under the test's control. From construction
// until destruction, elapsed time reads 0 plus whatever the clock has been
// advanced by (ofResetElapsedTimeCounter() moves the reference point to the
// manual now, as it does with the real clock). Destruction puts back the
// clock that was in use before, with its own reference point. Clocks nest:
// the newest one is in use. Not for use from two threads at once.
class ofManualClock {
public:
    ofManualClock();
    ~ofManualClock();
    ofManualClock(const ofManualClock&) = delete;
    ofManualClock& operator=(const ofManualClock&) = delete;

    // Moves elapsed time on by `ms` milliseconds.
    void advanceMillis(uint64_t ms);

private:
    ofManualClock* previous_;
    uint64_t now_ = 0;        // the manual clock's own reading
    uint64_t reference_ = 0;  // its reading at the reference point

    friend uint64_t ofGetElapsedTimeMillis();
    friend void ofResetElapsedTimeCounter();
};
