#pragma once
// BoardPins: what a feature of the simulated board may see and do of the
// board's pins, and the outcome of a message as every part of the board
// reports it (BoardModel implements the pins; the configurable firmware's
// features, e.g. OneWirePins.h, use them).

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <firmata-client/pinReplies.h>  // PinCapability: a mode and its resolution

// One line for the console and the bytes to send back, possibly none. A
// message the board cannot honour has the word "ignored" in its line.
struct BoardOutcome {
    std::string text;
    std::vector<uint8_t> reply;
};

using BoardClock = std::chrono::steady_clock;

class BoardPins {
public:
    virtual ~BoardPins() = default;
    // Whether pin lists mode in the capability reply.
    virtual bool supports(int pin, int mode) const = 0;
    virtual int mode(int pin) const = 0;
    // The feature takes pin in mode (as its own messages do: a OneWire
    // config, an encoder attach...); the pin's value is cleared.
    virtual void takePin(int pin, int mode) = 0;
};
