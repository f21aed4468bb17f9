#pragma once
// Elapsed time since the run began.
//
// The reference point is set when the process starts and again by
// ofResetElapsedTimeCounter(), which the window's run calls just before the
// application's set-up hook, so time read during set-up is close to 0.
// The clock is monotonic: it never jumps with the wall clock.

#include <cstdint>

// Milliseconds since the reference point.
uint64_t ofGetElapsedTimeMillis();

// Seconds since the reference point, with millisecond resolution.
float ofGetElapsedTimef();

// Moves the reference point to now.
void ofResetElapsedTimeCounter();

// Sleeps the calling thread for `ms` milliseconds (0 returns at once).
void ofSleepMillis(uint64_t ms);
