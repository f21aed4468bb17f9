/*
 * Cuts a Firmata byte stream into messages, one byte at a time, and reports stray, unknown or
 * cut-off bytes as entries with a problem text. feed() hands a byte to the host or the board rules
 * by from_; these open a message with begin(), collect it in current_, and append it to out once
 * needed_ reaches zero or END_SYSEX comes. While a byte is handled, offset_ is its index, because
 * feed() counts it afterwards. When the stream ends, finish() reports what is still open, and
 * reset() takes the count back to zero.
 */
#include <firmata-client/ofMessageFramer.h>

#include <cstdio>

#include <firmata-client/firmataProtocol.h>
#include <firmata-client/ofQuorbel.h>

namespace {
using Kind = ofFirmataMessage::Kind;

std::string hexByte(uint8_t b) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", b);
    return buf;
}

bool isStatus(uint8_t byte) { return byte >= 0x80; }
}  // namespace

// Drops a message under way without reporting it, so finish() has to come first if that part is
// wanted.
void ofMessageFramer::reset() {
    idle();
    offset_ = 0;
}

void ofMessageFramer::idle() {
    state_ = State::Idle;
    current_ = ofFirmataMessage{};
    needed_ = 0;
}

// Replaces current_ as a whole: an open message must be reported before this, and the channel set
// after it. needed is the number of data bytes to come; sysex passes 0 because END_SYSEX marks its
// end.
void ofMessageFramer::begin(uint8_t status, Kind kind, State state, std::size_t needed) {
    current_ = ofFirmataMessage{};
    current_.kind = kind;
    current_.raw = {status};
    current_.first = offset_;
    state_ = state;
    needed_ = needed;
}

// Counts the byte in hand as the message's last one, so it must already be in raw. idle() then
// gives current_ a fresh value after the move.
void ofMessageFramer::emit(std::vector<ofFirmataMessage>& out) {
    current_.last = offset_;
    out.push_back(std::move(current_));
    idle();
}

// Leaves current_, state_ and needed_ alone, so a byte can be reported in the middle of a message
// and that message goes on.
void ofMessageFramer::emitAlone(std::vector<uint8_t> raw, std::string problem, std::vector<ofFirmataMessage>& out) {
    ofFirmataMessage m;
    m.raw = std::move(raw);
    m.problem = std::move(problem);
    m.first = m.last = offset_;
    out.push_back(std::move(m));
}

// END_SYSEX goes into raw but not into data. F0 F7 thus has empty data and becomes Malformed,
// which keeps describeSysEx() from reading a command byte that is not there.
void ofMessageFramer::endSysEx(uint8_t end, const char* emptyProblem, std::vector<ofFirmataMessage>& out) {
    current_.raw.push_back(end);
    if (current_.data.empty()) {
        current_.kind = Kind::Malformed;
        current_.problem = emptyProblem;
    }
    emit(out);
}

// Reports the unfinished message without the byte that broke it, which the caller handles next.
// With E0 at offset 10, 05 at 11 and 90 at 12, the report covers 10 to 11 and reads "message 0xE0
// cut short by 0x90".
void ofMessageFramer::cutShort(uint8_t byte, std::vector<ofFirmataMessage>& out) {
    const std::string what = state_ == State::SysEx ? "sysex" : "message " + hexByte(current_.raw.front());
    ofFirmataMessage m;
    m.raw = std::move(current_.raw);
    m.problem = what + " cut short by " + hexByte(byte);
    m.first = current_.first;
    m.last = offset_ - 1;  // its last byte came just before this one
    out.push_back(std::move(m));
    idle();
}

void ofMessageFramer::finish(const std::string& reason, std::vector<ofFirmataMessage>& out) {
    if (state_ == State::Idle) return;
    // An overlong sysex has already been turned Malformed, so the state has to be asked as well as
    // the kind.
    const bool sysex = current_.kind == Kind::SysEx || state_ == State::SkipSysEx;
    ofFirmataMessage m;
    m.raw = std::move(current_.raw);
    m.problem = (sysex ? std::string("sysex") : "message " + hexByte(m.raw.front())) + " cut off by " + reason;
    m.cutOff = true;
    m.first = current_.first;
    // Between bytes, offset_ is already one past the last byte fed.
    m.last = offset_ == 0 ? 0 : offset_ - 1;
    out.push_back(std::move(m));
    idle();
}

void ofMessageFramer::feed(uint8_t byte, std::vector<ofFirmataMessage>& out) {
    if (from_ == ofLinkEnd::Host) feedHostByte(byte, out);
    else feedBoardByte(byte, out);
    ++offset_;
}

// --- What the host sends ---

void ofMessageFramer::feedHostByte(uint8_t byte, std::vector<ofFirmataMessage>& out) {
    switch (state_) {
    case State::Idle:
        if (isStatus(byte)) startHost(byte, out);
        else emitAlone({byte}, "stray data byte " + hexByte(byte), out);
        return;
    case State::Data:
        if (isStatus(byte)) {
            // The order matters: starting the new message first would overwrite the old one in
            // current_.
            cutShort(byte, out);
            startHost(byte, out);
            return;
        }
        current_.raw.push_back(byte);
        current_.data.push_back(byte);
        if (--needed_ == 0) emit(out);
        return;
    case State::SysEx:
        // END_SYSEX is itself a status byte, so it has to be tested before the rule for status
        // bytes.
        if (byte == END_SYSEX) {
            endSysEx(byte, "empty sysex", out);
        } else if (isStatus(byte) && hostSysEx_ == ofSysExRule::cutShort) {
            cutShort(byte, out);
            startHost(byte, out);
        } else if (current_.data.size() == HOST_SYSEX_MAX) {
            // The rest of it, up to its END_SYSEX, goes into this one report.
            current_.kind = Kind::Malformed;
            current_.problem = "sysex longer than " + std::to_string(HOST_SYSEX_MAX) + " bytes dropped";
            // Only data is emptied; raw goes on growing, so the report still shows the bytes that
            // were dropped.
            current_.data.clear();
            current_.raw.push_back(byte);
            state_ = State::SkipSysEx;
        } else {
            // The first status byte is the one named; later ones are stored without changing the
            // text.
            if (isStatus(byte) && current_.problem.empty())
                current_.problem = "status byte " + hexByte(byte) + " inside the sysex";
            current_.raw.push_back(byte);
            current_.data.push_back(byte);
        }
        return;
    case State::SkipSysEx:
        if (byte == END_SYSEX) {
            current_.raw.push_back(byte);
            emit(out);
        } else if (isStatus(byte) && hostSysEx_ == ofSysExRule::cutShort) {
            // The byte in hand belongs to the next message, so emit(), which would count it as the
            // last one, does not fit here.
            current_.last = offset_ - 1;
            out.push_back(std::move(current_));
            idle();
            startHost(byte, out);
        } else {
            current_.raw.push_back(byte);
        }
        return;
    }
}

void ofMessageFramer::startHost(uint8_t status, std::vector<ofFirmataMessage>& out) {
    // The channel commands keep the channel in the low four bits, so they are matched by the high
    // four: 0x91 is a digital message for port 1. The commands after them need the whole byte.
    switch (status & 0xF0) {
    case DIGITAL_MESSAGE: begin(status, Kind::Digital, State::Data, 2); current_.channel = status & 0x0F; return;
    case ANALOG_MESSAGE: begin(status, Kind::Analog, State::Data, 2); current_.channel = status & 0x0F; return;
    case REPORT_ANALOG: begin(status, Kind::ReportAnalog, State::Data, 1); current_.channel = status & 0x0F; return;
    case REPORT_DIGITAL: begin(status, Kind::ReportDigital, State::Data, 1); current_.channel = status & 0x0F; return;
    default: break;
    }
    switch (status) {
    case SET_PIN_MODE: begin(status, Kind::PinMode, State::Data, 2); return;
    case START_SYSEX: begin(status, Kind::SysEx, State::SysEx, 0); return;
    case REPORT_VERSION:
    case SYSTEM_RESET:
        // The host sends these two without data, so the status byte completes them.
        begin(status, status == REPORT_VERSION ? Kind::Version : Kind::SystemReset, State::Idle, 0);
        emit(out);
        return;
    case END_SYSEX: emitAlone({status}, "END_SYSEX outside a sysex", out); return;
    default: emitAlone({status}, "unknown status byte " + hexByte(status), out); return;
    }
}

// --- What the board sends, as the client's parser takes it ---

void ofMessageFramer::feedBoardByte(uint8_t byte, std::vector<ofFirmataMessage>& out) {
    if (state_ == State::SysEx) {
        if (byte == END_SYSEX) {
            endSysEx(byte, "empty sysex (the client ignores it)", out);
        } else if (current_.data.size() < ofQuorbel::SYSEX_BUFFER_MAX) {
            if (isStatus(byte) && current_.problem.empty()) {
                current_.problem = "holds status byte " + hexByte(byte) + ": another message cut into it";
            }
            current_.raw.push_back(byte);
            current_.data.push_back(byte);
        } else {
            // The client drops it and goes idle: the data bytes that follow
            // are strays to it, up to the next status byte.
            current_.kind = Kind::Malformed;
            current_.problem = "sysex longer than " + std::to_string(ofQuorbel::SYSEX_BUFFER_MAX) +
                               " bytes (the client drops it)";
            current_.data.clear();
            current_.raw.push_back(byte);
            state_ = State::SkipSysEx;
        }
        return;
    }
    if (state_ == State::SkipSysEx) {
        if (!isStatus(byte)) {
            current_.raw.push_back(byte);
            return;
        }
        // Unlike on the host side, any status byte ends the skipping and is then handled below as
        // if idle. An END_SYSEX therefore gets a second report of its own, as one outside a sysex.
        current_.last = offset_ - 1;
        out.push_back(std::move(current_));
        idle();
    }
    if (!isStatus(byte)) {
        if (state_ == State::Idle) {
            emitAlone({byte}, "stray data byte " + hexByte(byte), out);
            return;
        }
        current_.raw.push_back(byte);
        current_.data.push_back(byte);
        if (--needed_ == 0) emit(out);
        return;
    }
    const int command = byte & 0xF0;
    if (command == DIGITAL_MESSAGE || command == ANALOG_MESSAGE || byte == REPORT_VERSION || byte == START_SYSEX) {
        if (state_ != State::Idle) cutShort(byte, out);
        startBoard(byte);
        return;
    }
    if (byte < 0xF0) {
        std::string problem = "status byte " + hexByte(byte) + " is no message the client knows: ignored";
        if (state_ == State::Data) {
            // E3 05 C1 02 gives first a report for C1 alone, then an analog message on channel 1
            // with data 05 02. C1 is not among that message's raw bytes.
            current_.channel = byte & 0x0F;
            problem += ", but it moves the message under way to channel " + std::to_string(byte & 0x0F);
        }
        emitAlone({byte}, problem, out);
        return;
    }
    // A message under way stays open here, and its next data bytes still count towards needed_.
    emitAlone({byte},
              byte == END_SYSEX ? "END_SYSEX outside a sysex (ignored by the client)"
                                : "status byte " + hexByte(byte) + " is no message the client knows: ignored",
              out);
}

// Expects one of the statuses feedBoardByte() lets through; another one would be taken for analog.
// From the board a version message has two data bytes, while the host's request has none.
void ofMessageFramer::startBoard(uint8_t status) {
    if (status == START_SYSEX) {
        begin(status, Kind::SysEx, State::SysEx, 0);
        return;
    }
    const Kind kind = status == REPORT_VERSION             ? Kind::Version
                      : (status & 0xF0) == DIGITAL_MESSAGE ? Kind::Digital
                                                           : Kind::Analog;
    begin(status, kind, State::Data, 2);
    if (status != REPORT_VERSION) current_.channel = status & 0x0F;
}
