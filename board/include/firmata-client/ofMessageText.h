#pragma once
// ofMessageText: what a framed Firmata message (ofMessageFramer.h) says, in
// the protocol's own names, for people (one line of text) and for programs
// (the name and the numbers).
//
//   from the board                     from the host
//   ANALOG 3 = 1023                    SET_PIN_MODE 48 OUTPUT
//   DIGITAL port 1 = 00000001          DIGITAL port 6 = 00000001
//   REPORT_VERSION 2.5                 REPORT_VERSION request
//   REPORT_FIRMWARE 2.5 NAME           REPORT_FIRMWARE request
//   STRING_DATA "text"                 REPORT_ANALOG 3 = 2
//   CAPABILITY_RESPONSE 70 pins        REPORT_DIGITAL port 1 = 1
//   ANALOG_MAPPING_RESPONSE 70 pins,   ANALOG 0 = 37 (a PWM or servo value)
//     16 analog: 54=A0 55=A1 ...       SERVO_WRITE 0 = 90
//   PIN_STATE_RESPONSE 48 OUTPUT 1     CAPABILITY_QUERY, PIN_STATE_QUERY 48
//   SYSEX 0x42 01 02                   SYSTEM_RESET
//                                      EXTENDED_ANALOG 44 = 200
//                                      SERVO_CONFIG 21 1000..2000
//                                      SAMPLING_INTERVAL 100 ms
//   I2C_REPLY 0x50 0x10: 10 11 12 13   I2C_CONFIG delay 0 us
//   I2C_REPLY 0x33 0x00: no data       I2C_REQUEST 0x50 read 4 from 0x10
//                                      I2C_REQUEST 0x50 write 20 AA BB
//                                      I2C_REQUEST 0x48 read 1 from 0x00
//                                        continuously
//                                      I2C_REQUEST 0x48 stop reading
//
// An I2C request with the 10-bit or repeated-start flag says so at its end
// ("10-bit address", "repeated start"); an I2C message the client would
// refuse (ofI2C.h) keeps its name with the reason as its `problem`.
//
// Ports print their eight bits highest pin first. Text in character pairs is
// shown between quotes with anything unprintable as \xHH. A sysex the
// protocol does not name prints as SYSEX with its command and data in hex.
//
// A capability reply also carries the table of its pins (`detail`, the
// probe's --pins table, ofPinTable.h): each pin's modes with their
// resolutions, and the analog channel, mode and state that earlier replies
// of the same stream gave (the describer remembers them). The replies are
// decoded as the client decodes them (pinReplies.h); one the client refuses
// keeps its name, with the client's reason as its `problem`.
//
// A Malformed message has no name; its text is its bytes in hex and
// `problem` says what is wrong. A message that is framed but cannot be used
// as it is (a reply cut into by other bytes, a firmware report without its
// version) keeps its name and gets a `problem` too.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include <firmata-client/ofMessageFramer.h>
#include <firmata-client/ofPinTable.h>

struct ofMessageDescription {
    std::string name;     // "ANALOG", "SET_PIN_MODE", ...; "" for a Malformed message
    std::string text;     // one line, without a line break
    std::vector<std::pair<std::string, long long>> values;  // e.g. {"channel", 3}, {"value", 1023}
    std::string problem;  // what is wrong, or ""
    std::string detail;   // further lines, each ended by "\n" (a capability reply's pin table)
};

// Describes the messages of one stream (one end of one link) in order. It
// remembers what the board said of its pins, for the capability table.
class ofMessageDescriber {
public:
    ofMessageDescription describe(const ofFirmataMessage& message, ofLinkEnd from);

private:
    ofMessageDescription describeSysEx(const ofFirmataMessage& message, ofLinkEnd from);
    ofMessageDescription describeCapabilities(const ofFirmataMessage& message);
    ofMessageDescription describeMapping(const ofFirmataMessage& message);
    ofMessageDescription describePinState(const ofFirmataMessage& message);
    ofMessageDescription describeI2C(const ofFirmataMessage& message);
    PinInfo& pin(int number);

    std::vector<PinInfo> pins_;   // what the board's replies said so far
    int capabilityPins_ = 0;      // pins in the last capability reply taken
};

// "F9 02 05": bytes as two hexadecimal digits each, separated by spaces,
// from index `from` on.
std::string ofHexBytes(const std::vector<unsigned char>& bytes, std::size_t from = 0);

// Character pairs (p, q) from index `from` on, each the character
// (p + 128 q) mod 256, with anything outside printable ASCII and '"', '\\'
// as \xHH; a last byte without its partner is left out.
std::string ofPairText(const std::vector<unsigned char>& data, std::size_t from);

// "00000001": the eight bits of a port, highest pin first.
std::string ofPortBits(int bits);
