#pragma once
// StdoutAside: sends what the process writes to standard output to standard
// error instead, for as long as it lives, and keeps the real standard output
// for one final document. The board client and the serial port print their
// device listing and log lines on standard output; with --json that stream
// must hold the JSON document alone.
//
// Works on the file descriptors, so it covers every writer in the process.
// The destructor flushes and puts standard output back.

#include <string>

class StdoutAside {
public:
    StdoutAside();
    ~StdoutAside();
    StdoutAside(const StdoutAside&) = delete;
    StdoutAside& operator=(const StdoutAside&) = delete;

    // Whether standard output could be set aside; if not, nothing changed.
    bool ok() const { return saved_ >= 0; }

    // Writes text to the real standard output (whole, retrying short writes);
    // false if it could not.
    bool writeToStdout(const std::string& text) const;

private:
    int saved_ = -1;
};
