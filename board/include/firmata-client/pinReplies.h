#pragma once
// pinReplies: the board's replies to the three pin queries (bytes in
// firmataProtocol.h), decoded, and the reason when one cannot be used.
//
// The board client decodes every reply it receives with these functions
// into its own tables (ofQuorbel.h: getSupportedModes() and the rest). They
// are public for other readers of the protocol (the capture decoder, the
// simulated board's tests). A program that wants to know why the client
// refused a reply listens on the client's pinReplyRefusedEvent, which
// carries the verdict and the reason (PinReplyRefusal, below): it decodes
// nothing itself.
//
// Each decoder takes one sysex message as the client hands it out: command
// byte first, without the framing F0 and F7. The client passes every byte
// between F0 and F7 on, so a reply holds status bytes (0x80..0xFF) when
// another message cut into it on the line; the decoders refuse those. On a
// problem `why` says in one sentence (no capital, no full stop) what is
// wrong, and the decoded output is unspecified; on success `why` is left
// alone.

#include <cstddef>
#include <string>
#include <vector>

// One mode a pin supports, with its resolution in bits (as the board
// listed them).
struct PinCapability {
    int mode = 0;
    int resolution = 0;

    bool operator==(const PinCapability& o) const { return mode == o.mode && resolution == o.resolution; }
    bool operator!=(const PinCapability& o) const { return !(*this == o); }
};

// Why a reply cannot be used.
enum class ReplyProblem {
    None,
    Truncated,      // the capability reply ends inside a pin's list, lists
                    // no pin at all, or holds a byte that is no data byte
    NoTerminators,  // the capability reply has no 7F ending any pin's list
    TooManyPins,    // it lists more pins than the client's 120
    BadMapping,     // the analog mapping reply does not fit the pins listed
                    // (other count, a status byte, one channel on two pins)
    BadPinState,    // the pin state reply is too short, holds a status
                    // byte, names a pin beyond 119 or has a state too wide
};

// A reply the client did not take into its tables, as its
// pinReplyRefusedEvent hands it out (ofQuorbel.h).
struct PinReplyRefusal {
    int command = 0;  // CAPABILITY_RESPONSE, ANALOG_MAPPING_RESPONSE or PIN_STATE_RESPONSE
    ReplyProblem problem = ReplyProblem::None;
    std::string why;  // one sentence, no capital, no full stop
};

// A capability reply (first byte CAPABILITY_RESPONSE): pins[p] = the modes of
// pin p, in the reply's order (empty for a pin that lists none).
ReplyProblem decodeCapabilities(const std::vector<unsigned char>& message,
                                std::vector<std::vector<PinCapability>>& pins, std::string& why);

// An analog mapping reply (first byte ANALOG_MAPPING_RESPONSE): channels[p]
// = the analog channel of pin p, -1 for none. It fits when it has one entry
// per pin of the capability reply (`pinCount` of them), or, with `pinCount`
// 0 (no capability reply known), between 1 and 120 entries; and no two pins
// share a channel.
ReplyProblem decodeAnalogMapping(const std::vector<unsigned char>& message, int pinCount,
                                 std::vector<int>& channels, std::string& why);

// The reason decodeAnalogMapping() gives for a mapping of `entries` entries
// against a capability reply of `pinCount` pins: "the analog mapping reply
// has 3 entries for the 2 pins of the capability reply".
std::string analogMappingMismatch(std::size_t entries, int pinCount);

// A pin state reply (first byte PIN_STATE_RESPONSE): the pin (0..119), its
// mode and its state from one to eight 7-bit groups, least significant
// first.
struct PinStateReply {
    int pin = 0;
    int mode = 0;
    long long state = 0;
};
ReplyProblem decodePinState(const std::vector<unsigned char>& message, PinStateReply& reply, std::string& why);
