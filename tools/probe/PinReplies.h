#pragma once
// PinReplies: what the board says about its pins, decoded from its replies
// to the three pin queries (bytes in pinCapability.h).
//
// Each decoder takes one sysex message as the client hands it out: command
// byte first, without the framing F0 and F7. The client passes every byte
// between F0 and F7 on, so a reply may hold status bytes (0x80..0xFF) when
// another message cut into it on the line; the decoders refuse those.

#include <string>
#include <vector>

// One mode a pin supports, with its resolution in bits.
struct PinCapability {
    int mode = 0;
    int resolution = 0;
};

// What is known of one pin.
struct PinInfo {
    int pin = 0;
    std::vector<PinCapability> modes;  // from the capability reply, in its order
    int analogChannel = -1;            // from the analog mapping reply; -1: none
    bool stateKnown = false;           // a pin state reply arrived
    int mode = -1;                     // the mode it reported
    long long state = 0;               // its state

    bool supports(int mode) const;
};

// Why a reply cannot be used.
enum class ReplyProblem {
    None,
    Truncated,      // the capability reply ends inside a pin's list, lists
                    // no pin at all, or holds a byte that is no data byte
    NoTerminators,  // the capability reply has no 7F ending any pin's list
    TooManyPins,    // it lists more pins than the client's tables hold
    BadMapping,     // the analog mapping reply does not fit the pins listed
};

// A capability reply (first byte 0x6C) into pins 0..n-1 with their modes.
// On a problem, `why` says what is wrong and `pins` is unspecified.
ReplyProblem decodeCapabilities(const std::vector<unsigned char>& message, std::vector<PinInfo>& pins,
                                std::string& why);

// An analog mapping reply (first byte 0x6A): one entry per pin of `pins`,
// exactly as many as the capability reply listed.
ReplyProblem decodeAnalogMapping(const std::vector<unsigned char>& message, std::vector<PinInfo>& pins,
                                 std::string& why);

// A pin state reply (first byte 0x6E): pin, mode, and the state from up to
// eight 7-bit groups. False for a reply too short or holding a status byte,
// or a state too wide.
bool decodePinState(const std::vector<unsigned char>& message, int& pin, int& mode, long long& state);
