#pragma once
// The board's own description of its pins: the modes beyond the client's
// five, the three queries that ask for it, and the names of the modes.
// Shared by the probe (which asks) and the simulated board (which answers);
// plain constants and one function, so either end can include it alone.
//
//   capability query      F0 6B F7
//   capability reply      F0 6C, for each pin in pin order: pairs of mode
//                         and resolution (in bits), then 7F; F7
//   analog mapping query  F0 69 F7
//   analog mapping reply  F0 6A, one byte per pin: its analog channel, or 7F
//                         for a pin that is no analog input; F7
//   pin state query       F0 6D pin F7
//   pin state reply       F0 6E pin mode state F7, the state as one or more
//                         7-bit groups, least significant first
//
// Everything between F0 and F7 is data bytes (0x00..0x7F).

#include <string>

#include <firmata-client/firmataProtocol.h>

// Pin modes after the five of firmataProtocol.h (MODE_INPUT..MODE_SERVO).
constexpr int MODE_SHIFT = 5;
constexpr int MODE_I2C = 6;
constexpr int MODE_ONEWIRE = 7;
constexpr int MODE_STEPPER = 8;
constexpr int MODE_ENCODER = 9;
constexpr int MODE_SERIAL = 10;
constexpr int MODE_PULLUP = 11;  // digital input with the pull-up resistor on

// Sysex command bytes of the queries and their replies.
constexpr int ANALOG_MAPPING_QUERY = 0x69;
constexpr int ANALOG_MAPPING_RESPONSE = 0x6A;
constexpr int CAPABILITY_QUERY = 0x6B;
constexpr int CAPABILITY_RESPONSE = 0x6C;
constexpr int PIN_STATE_QUERY = 0x6D;
constexpr int PIN_STATE_RESPONSE = 0x6E;

// Ends one pin's list in a capability reply; "no channel" in a mapping reply.
constexpr int CAPABILITY_END = 0x7F;

// "INPUT", "OUTPUT", ... "PULLUP" for modes 0..11; any other mode as its
// number ("42").
inline std::string pinModeName(int mode) {
    static const char* const names[] = {"INPUT",   "OUTPUT",  "ANALOG",  "PWM",    "SERVO",  "SHIFT",
                                        "I2C",     "ONEWIRE", "STEPPER", "ENCODER", "SERIAL", "PULLUP"};
    if (mode >= 0 && mode < int(sizeof names / sizeof names[0])) return names[mode];
    return std::to_string(mode);
}

// Whether pinModeName() has a name for mode.
inline bool isNamedPinMode(int mode) { return mode >= MODE_INPUT && mode <= MODE_PULLUP; }
