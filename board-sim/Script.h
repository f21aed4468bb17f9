#pragma once
// Script: a timed list of byte sequences for the board to send (--script).
//
// The file has one step per line: a time in milliseconds since the host
// connected, then the bytes as hexadecimal numbers of one or two digits,
// separated by spaces, e.g.
//
//     # firmware report, then analog input 3 reads 1023 half a second later
//     0    F0 79 02 05 41 00 F7
//     500  E3 7F 07
//
// A step may instead set a register of a device on the board's I2C bus
// (I2CBus.h), as if something outside the board changed it:
//
//     1500 i2c 48 00 2A     # from 1.5 s on, register 0 of 0x48 reads 0x2A
//
// the word "i2c", then the device's address, the register and the value, in
// hexadecimal (0x allowed; the value a byte). With the configurable
// firmware a step may change what its sensors feel (SensorStep.h):
//
//     3000 onewire 10 30.25   # the DS18B20 on pin 10 warms to 30.25 °C
//
// A '#' starts a comment that runs to the end of the line; blank lines are
// skipped. Steps are played in time order (steps with equal times in file
// order), each through the paced line, so a step may go out later than its
// time but never earlier. Every new connection plays the script from the start.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "SensorStep.h"

struct ScriptStep {
    long atMs = 0;
    std::vector<uint8_t> bytes;  // empty for a register step
    // A register step: i2cAddress >= 0.
    int i2cAddress = -1;
    int i2cRegister = 0;
    int i2cValue = 0;
    // A sensor step (empty for the others).
    std::optional<SensorStep> sensor{};
};

// Reads a script. On a syntax error returns false and sets error to
// "FILE:LINE: what is wrong"; steps is then unspecified.
bool loadScript(const std::string& path, std::vector<ScriptStep>& steps, std::string& error);

// One step without its time ("onewire 10 25.5", "i2c 48 00 2A",
// "E3 7F 07"), as --control takes them; false with `error` set.
bool parseStepLine(const std::string& line, ScriptStep& step, std::string& error);

class ScriptPlayer {
public:
    using Clock = std::chrono::steady_clock;

    explicit ScriptPlayer(std::vector<ScriptStep> steps) : steps_(std::move(steps)) {}

    bool empty() const { return steps_.empty(); }
    void restart(Clock::time_point start) { start_ = start; next_ = 0; }
    bool done() const { return next_ == steps_.size(); }

    // Appends the bytes of every step due by now to out, and the register
    // and sensor steps among them to `registerSteps` (if given; else they
    // are skipped); returns how many steps that was.
    size_t takeDue(Clock::time_point now, std::vector<uint8_t>& out,
                   std::vector<ScriptStep>* registerSteps = nullptr);

    // The time the next step is due (only meaningful when !done()).
    Clock::time_point nextDue() const;

private:
    std::vector<ScriptStep> steps_;
    Clock::time_point start_;
    size_t next_ = 0;
};
