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
// The configurable firmware's messages (ofBoardSerial.h, ofOneWire.h, ...):
//
//   SERIAL_REPLY 1: 68                 SERIAL_CONFIG 1 9600 baud
//   ONEWIRE_SEARCH_REPLY 10:           SERIAL_WRITE 1: 68 65 6C 6C 6F
//     28ff4c6e741603d0                 SERIAL_READ 1 continuously, ... stop
//   ONEWIRE_READ_REPLY 10 id 4660:     SERIAL_CLOSE 1, SERIAL_FLUSH 1
//     50 01 4B 46 7F FF 0C 10 1C       ONEWIRE_CONFIG 10 [parasite power]
//   STEPPER_MOVE_COMPLETE 0 = 200      ONEWIRE_SEARCH 10, ONEWIRE_ALARM_SEARCH 10
//   STEPPER_POSITION 0 = 200           ONEWIRE_COMMAND 10 reset skip write 44
//   STEPPER_GROUP_COMPLETE 0           ONEWIRE_COMMAND 10 reset select ROM
//   ENCODER 0 = -15                      write BE read 9 id 4660
//   ENCODER 0 = -15, 1 = 3             STEPPER_CONFIG 0 driver step 6 dir 5, whole step
//   DHT 7: 23.4 °C 45.0 %              STEPPER_MOVE 0 200, STEPPER_TO 0 -400
//   DHT 7: failed reading              STEPPER_SPEED 0 500 steps/s
//   SYSTEM_VARIABLE 1 = 64             STEPPER_ACCELERATION 0 1000 steps/s²
//   SYSTEM_VARIABLE 9 unknown          STEPPER_ZERO, _STOP, _REPORT_POSITION 0
//                                      STEPPER_ENABLE 0 on
//                                      STEPPER_GROUP_CONFIG 0: 0 1
//                                      STEPPER_GROUP_TO 0: 200 -100
//                                      ENCODER_ATTACH 0 2 3, ENCODER_QUERY 0|all
//                                      ENCODER_RESET 0, ENCODER_DETACH 0
//                                      ENCODER_AUTO_REPORT on change
//                                      DHT_READ 7 DHT22, DHT_DETACH 7
//                                      SYSTEM_VARIABLE query 1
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
    ofMessageDescription describeFeature(const ofFirmataMessage& message, ofLinkEnd from);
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
