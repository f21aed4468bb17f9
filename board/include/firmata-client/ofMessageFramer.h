#pragma once
// ofMessageFramer: cuts the byte stream that one end of the link sends into
// Firmata messages, reporting every byte that fits none.
//
// It knows the shape of each message, not its meaning (ofMessageText.h gives
// the meaning): how many data bytes follow each status byte, and where a
// sysex ends. Each end has its own rules, since the two ends send different
// messages and the receiving ends treat bad bytes differently.
//
// What the host sends, framed as a board takes it:
//   0x90|port d1 d2      Digital        (channel = port)
//   0xE0|pin d1 d2       Analog         (channel = pin's low four bits)
//   0xC0|input v         ReportAnalog   (channel = analog input)
//   0xD0|port v          ReportDigital  (channel = port)
//   0xF4 pin mode        PinMode
//   0xF9                 Version        (a request: no data bytes)
//   0xFF                 SystemReset
//   0xF0 cmd data.. 0xF7 SysEx          (data = command byte and its data)
// Anything else is Malformed and skipped: a data byte outside a message, an
// unknown status byte, END_SYSEX outside a sysex, a message cut short by the
// next status byte (which then starts its own message), a sysex longer than
// HOST_SYSEX_MAX (its rest up to END_SYSEX is dropped unseen). Inside a sysex
// every byte must be a data byte; any other status byte ends the sysex as cut
// short, because a lost END_SYSEX must not swallow all later input. Framed
// with ofSysExRule::firmware instead (the simulated board reading as the
// standard firmware does), a sysex keeps every byte up to END_SYSEX, status
// bytes too, as the firmware's parser stores them: such a sysex is a SysEx
// whose `problem` names the first status byte inside it.
//
// What the board sends, framed exactly as the client's parser (ofQuorbel)
// takes it, so a message here is a message the client acted on:
//   0x90|port d1 d2      Digital        (a port report)
//   0xE0|pin d1 d2       Analog         (a reading; channel = analog input)
//   0xF9 major minor     Version        (the protocol version)
//   0xF0 cmd data.. 0xF7 SysEx
// Only these four status bytes start a message, and one of them cuts short a
// message under way. The client ignores every other status byte without
// leaving the message under way, so each is a Malformed message of its own
// that does not cut anything: END_SYSEX outside a sysex, system bytes
// 0xF1..0xFF, and channel messages it does not know (0x80, 0xA0..0xD0 and
// their channels), which still move the channel of the message under way to
// their own (its `channel` then says where the client put the value). Inside
// a sysex the client keeps every byte up to END_SYSEX, status bytes too: such
// a sysex is a SysEx whose `problem` says that another message cut into it.
// A sysex longer than ofQuorbel::SYSEX_BUFFER_MAX is dropped by the client,
// and its data bytes up to the next status byte with it: one Malformed.
//
// Offsets count the bytes fed since construction or reset(); `first` and
// `last` give a message's first byte and the byte that completed or ended it.
// A board message may enclose an ignored status byte, reported on its own
// just before it. Every byte fed belongs to exactly one message's `raw`.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Which end of the link sent the bytes.
enum class ofLinkEnd { Host, Board };

// How the host's sysex messages end (see above): cut short by any status
// byte, or, as the firmware reads them, only by END_SYSEX.
enum class ofSysExRule { cutShort, firmware };

struct ofFirmataMessage {
    enum class Kind { Digital, Analog, ReportAnalog, ReportDigital, PinMode, Version, SystemReset, SysEx, Malformed };
    Kind kind = Kind::Malformed;
    int channel = 0;            // low nibble of the status byte, where it has one
    std::vector<uint8_t> data;  // the data bytes in order (a sysex: command first)
    std::vector<uint8_t> raw;   // every byte of the message as received
    std::string problem;        // Malformed: what is wrong; SysEx: empty, or
                                // what is odd about it
    bool cutOff = false;        // Malformed by finish(): the stream ended inside it
    std::size_t first = 0;      // offset of raw's first byte
    std::size_t last = 0;       // offset of the byte that completed or ended it
};

class ofMessageFramer {
public:
    // The longest sysex the host side takes; longer ones are dropped.
    static constexpr std::size_t HOST_SYSEX_MAX = 1024;

    explicit ofMessageFramer(ofLinkEnd from, ofSysExRule hostSysEx = ofSysExRule::cutShort)
        : from_(from), hostSysEx_(hostSysEx) {}

    ofLinkEnd from() const { return from_; }

    // Takes one byte; appends to out every message it completes (none, one,
    // or two when it ends a message and is itself a whole message).
    void feed(uint8_t byte, std::vector<ofFirmataMessage>& out);

    // Ends a message in progress, if any, as Malformed "... cut off by
    // `reason`" (the line closed, the capture ended) with `cutOff` set: not
    // a fault of either end, the stream just stopped there. The framer is
    // then idle.
    void finish(const std::string& reason, std::vector<ofFirmataMessage>& out);

    // Forgets any message in progress (used when the host hangs up) and
    // starts counting offsets at 0 again.
    void reset();

    // Bytes fed since construction or reset().
    std::size_t offset() const { return offset_; }

private:
    enum class State { Idle, Data, SysEx, SkipSysEx };
    void feedHostByte(uint8_t byte, std::vector<ofFirmataMessage>& out);
    void feedBoardByte(uint8_t byte, std::vector<ofFirmataMessage>& out);
    void startHost(uint8_t status, std::vector<ofFirmataMessage>& out);
    void startBoard(uint8_t status);
    void begin(uint8_t status, ofFirmataMessage::Kind kind, State state, std::size_t needed);
    void emit(std::vector<ofFirmataMessage>& out);
    void emitAlone(std::vector<uint8_t> raw, std::string problem, std::vector<ofFirmataMessage>& out);
    void cutShort(uint8_t byte, std::vector<ofFirmataMessage>& out);
    // The sysex under way ends with `end`; one without a command byte is
    // Malformed with `emptyProblem`.
    void endSysEx(uint8_t end, const char* emptyProblem, std::vector<ofFirmataMessage>& out);
    void idle();

    ofLinkEnd from_;
    ofSysExRule hostSysEx_;
    State state_ = State::Idle;
    ofFirmataMessage current_;
    std::size_t needed_ = 0;  // data bytes still expected in State::Data
    std::size_t offset_ = 0;  // offset of the byte being fed
};
