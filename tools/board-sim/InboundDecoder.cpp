/*
 * Cuts a byte stream into messages with a state machine fed one byte at a time, so a message may
 * be split anywhere between reads. In Idle a status byte goes to start(), which picks the kind and
 * the next state. Data counts down needed_, SysEx collects up to END_SYSEX, and SkipSysEx discards
 * the rest of an overlong sysex. The message grows in current_, and reset() clears it once it has
 * been appended to out.
 */
#include "InboundDecoder.h"

#include <cstdio>

#include <firmata-client/firmataProtocol.h>

namespace {
std::string hexByte(uint8_t b) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", b);
    return buf;
}

InboundMessage malformed(std::vector<uint8_t> raw, std::string problem) {
    InboundMessage m;
    m.raw = std::move(raw);
    m.problem = std::move(problem);
    return m;
}
}  // namespace

void InboundDecoder::reset() {
    state_ = State::Idle;
    current_ = InboundMessage{};
    needed_ = 0;
}

void InboundDecoder::cutShort(uint8_t byte, std::vector<InboundMessage>& out) {
    // raw is not empty here: start() puts the status byte in it before entering Data or SysEx, the
    // two states that call this.
    std::string what = state_ == State::SysEx ? "sysex" : "message " + hexByte(current_.raw.front());
    out.push_back(malformed(current_.raw, what + " cut short by " + hexByte(byte)));
    reset();
}

void InboundDecoder::feed(uint8_t byte, std::vector<InboundMessage>& out) {
    bool status = byte >= 0x80;
    switch (state_) {
    case State::Idle:
        if (status) start(byte, out);
        else out.push_back(malformed({byte}, "stray data byte " + hexByte(byte)));
        return;
    case State::Data:
        if (status) {
            // The old message must be reported before start() overwrites current_. F4 30 F9 gives
            // a malformed message with raw F4 30, then a VersionRequest.
            cutShort(byte, out);
            start(byte, out);
            return;
        }
        current_.raw.push_back(byte);
        current_.data.push_back(byte);
        if (--needed_ == 0) {
            out.push_back(std::move(current_));
            reset();
        }
        return;
    case State::SysEx:
        if (byte == END_SYSEX) {
            current_.raw.push_back(byte);
            if (current_.data.empty()) out.push_back(malformed(current_.raw, "empty sysex"));
            else out.push_back(std::move(current_));
            reset();
        } else if (status) {
            cutShort(byte, out);
            start(byte, out);
        } else if (current_.data.size() == kMaxSysEx) {
            // Reached by data byte 1025, the command included, so a sysex of exactly kMaxSysEx
            // bytes still passes. raw keeps only the start byte and the command.
            out.push_back(malformed({START_SYSEX, current_.data.front()},
                                    "sysex longer than " + std::to_string(kMaxSysEx) + " bytes dropped"));
            reset();
            // Must follow reset(), which sets Idle; in Idle each remaining byte would be reported
            // as stray.
            state_ = State::SkipSysEx;
        } else {
            current_.raw.push_back(byte);
            current_.data.push_back(byte);
        }
        return;
    case State::SkipSysEx:
        // Nothing is reported here, as the overflow already was. Another status byte also ends the
        // skipping and starts its own message.
        if (byte == END_SYSEX) reset();
        else if (status) {
            reset();
            start(byte, out);
        }
        return;
    }
}

void InboundDecoder::start(uint8_t status, std::vector<InboundMessage>& out) {
    current_ = InboundMessage{};
    current_.raw = {status};
    current_.channel = status & 0x0F;
    using Kind = InboundMessage::Kind;
    // The high nibble alone decides for messages that carry a channel: 0x91 gives DigitalWrite
    // with channel 1. Everything else leaves needed_ at 0 and goes on to the second switch.
    switch (status & 0xF0) {
    case DIGITAL_MESSAGE: current_.kind = Kind::DigitalWrite; needed_ = 2; break;
    case ANALOG_MESSAGE: current_.kind = Kind::AnalogWrite; needed_ = 2; break;
    case REPORT_ANALOG: current_.kind = Kind::ReportAnalog; needed_ = 1; break;
    case REPORT_DIGITAL: current_.kind = Kind::ReportDigital; needed_ = 1; break;
    default: needed_ = 0; break;
    }
    if (needed_ > 0) {
        state_ = State::Data;
        return;
    }
    // From here on the low nibble belongs to the command; without this, 0xF4 would report channel
    // 4.
    current_.channel = 0;
    switch (status) {
    case SET_PIN_MODE:
        current_.kind = Kind::PinMode;
        needed_ = 2;
        state_ = State::Data;
        return;
    case START_SYSEX:
        current_.kind = Kind::SysEx;
        state_ = State::SysEx;
        return;
    case REPORT_VERSION:
    case SYSTEM_RESET:
        current_.kind = status == REPORT_VERSION ? Kind::VersionRequest : Kind::SystemReset;
        out.push_back(std::move(current_));
        reset();
        return;
    case END_SYSEX:
        out.push_back(malformed({status}, "END_SYSEX outside a sysex"));
        reset();
        return;
    default:
        out.push_back(malformed({status}, "unknown status byte " + hexByte(status)));
        reset();
        return;
    }
}
