#pragma once
// Console: the simulator's log, one line per event on standard output.
//
// Every line starts with the seconds since the program started, e.g.
// "[    1.234] pin 48 mode OUTPUT". Each line is flushed at once, because the
// reader is often a test or a script on the other end of a pipe.

#include <chrono>
#include <string>

class Console {
public:
    Console();

    // Writes one timestamped line to standard output and flushes it.
    void line(const std::string& text) const;

    // Writes one line to standard error (no timestamp): start-up failures.
    static void error(const std::string& text);

private:
    std::chrono::steady_clock::time_point start_;
};
