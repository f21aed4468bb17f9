#pragma once
// ControlInput: steps from outside while the board runs (--control PATH).
//
// PATH is a named pipe (made with mkfifo); whoever writes a line to it
// plays one script step without its time at once (Script.h):
//
//     echo "onewire 10 25.5" > PATH    # the DS18B20 on pin 10 warms up
//     echo "encoder 2 3 -15" > PATH    # the encoder on pins 2 and 3 turns
//     echo "i2c 48 00 2A" > PATH       # a register of an I2C device
//     echo "F0 71 41 00 F7" > PATH     # bytes the board sends
//
// The simulator holds the pipe open for writing too, so writers may come and
// go. Blank lines and '#' comments are skipped.

#include <string>
#include <vector>

#include "Script.h"

class ControlInput {
public:
    // Throws std::runtime_error when PATH is not a named pipe or cannot be
    // opened.
    explicit ControlInput(const std::string& path);
    ~ControlInput();
    ControlInput(const ControlInput&) = delete;
    ControlInput& operator=(const ControlInput&) = delete;

    // A whole line that came: its step, or what is wrong with it.
    struct Line {
        std::string text;
        std::string error;  // empty: `step` holds it
        ScriptStep step;
    };

    int fd() const { return fd_; }
    // The whole lines that came by now, in order.
    std::vector<Line> take();

private:
    int fd_ = -1;
    std::string partial_;
};
