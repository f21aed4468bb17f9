#pragma once
// InboundDecoder: frames the byte stream that the host sends to the board.
//
// It knows only the shape of each message, not its meaning: how many data
// bytes follow each status byte, and where a sysex ends. BoardModel gives the
// framed messages their meaning.
//
//   0x90|port d1 d2      DigitalWrite   (channel = port)
//   0xE0|pin d1 d2       AnalogWrite    (channel = pin's low four bits)
//   0xC0|input v         ReportAnalog   (channel = analog input)
//   0xD0|port v          ReportDigital  (channel = port)
//   0xF4 pin mode        PinMode
//   0xF9                 VersionRequest
//   0xFF                 SystemReset
//   0xF0 cmd data.. 0xF7 SysEx          (data = command byte and its data)
//
// Anything else is reported as Malformed and skipped, never fatal: a data
// byte outside a message, an unknown status byte, END_SYSEX outside a sysex,
// a message cut short by the next status byte (the new message is then
// decoded normally), a sysex longer than kMaxSysEx (the rest of it up to its
// END_SYSEX is dropped unseen). Inside a sysex every byte must be a data byte;
// a status byte other than END_SYSEX there ends the sysex as cut short,
// because a lost END_SYSEX must not swallow all later input.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct InboundMessage {
    enum class Kind { DigitalWrite, AnalogWrite, ReportAnalog, ReportDigital, PinMode, VersionRequest, SystemReset, SysEx, Malformed };
    Kind kind = Kind::Malformed;
    int channel = 0;            // low nibble of the status byte, where it has one
    std::vector<uint8_t> data;  // the data bytes in order (a sysex: command first)
    std::vector<uint8_t> raw;   // every byte of the message as received
    std::string problem;        // Malformed only: what was wrong
};

class InboundDecoder {
public:
    static constexpr size_t kMaxSysEx = 1024;

    // Takes one byte; appends to out every message it completes (none, one,
    // or two when it cuts a message short and is itself a whole message).
    void feed(uint8_t byte, std::vector<InboundMessage>& out);

    // Forgets any message in progress (used when the host hangs up).
    void reset();

private:
    enum class State { Idle, Data, SysEx, SkipSysEx };
    void start(uint8_t status, std::vector<InboundMessage>& out);
    void cutShort(uint8_t byte, std::vector<InboundMessage>& out);

    State state_ = State::Idle;
    InboundMessage current_;
    size_t needed_ = 0;  // data bytes still expected in State::Data
};
