/*
 * Puts framed messages into words: a name, a line of text, numeric values and, where something is
 * off, a problem. describe() words the short messages itself and hands sysex to describeSysEx(),
 * which picks by command byte and passes the larger families on. The describer keeps a pin table
 * between calls: capability, mapping and pin state replies fill it, and a capability reply prints
 * it as detail. Messages should therefore be described in the order they came, with a separate
 * describer for each board.
 */
#include <firmata-client/ofMessageText.h>

#include <cstdio>

#include <firmata-client/firmataProtocol.h>
#include <firmata-client/ofI2C.h>
#include <firmata-client/ofSevenBit.h>
#include <firmata-client/pinReplies.h>

namespace {
using Kind = ofFirmataMessage::Kind;

std::string hexCommand(int command) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", command);
    return buf;
}

ofMessageDescription named(std::string name, std::string text,
                           std::vector<std::pair<std::string, long long>> values = {}) {
    ofMessageDescription d;
    d.name = std::move(name);
    d.text = std::move(text);
    d.values = std::move(values);
    return d;
}

std::string modeText(int mode) { return pinModeName(mode); }
}  // namespace

// A from at or past the end gives an empty string. F0 79 07 from 1 gives "79 07": the space
// depends on out, not on i, so none leads.
std::string ofHexBytes(const std::vector<unsigned char>& bytes, std::size_t from) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = from; i < bytes.size(); ++i) {
        if (!out.empty()) out += ' ';
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0F];
    }
    return out;
}

std::string ofPairText(const std::vector<unsigned char>& data, std::size_t from) {
    std::string out;
    for (const unsigned char c : ofReadPairs(data, from)) {
        // Quotes and backslashes are escaped like unprintable bytes, so the result can stand
        // between quotes, as in STRING_DATA, and a real backslash can't pass for an escape. A line
        // feed becomes \x0A.
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += char(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

// Bit 7 is written first, so the port's lowest pin is at the right: 5 gives 00000101.
std::string ofPortBits(int bits) {
    std::string out;
    for (int i = 7; i >= 0; --i) out += (bits >> i) & 1 ? '1' : '0';
    return out;
}

// Reads data without checking its length, relying on the framer to emit these kinds only once
// their data bytes are in. from must be the end the framer was set to, since it decides whether a
// version message has data.
ofMessageDescription ofMessageDescriber::describe(const ofFirmataMessage& m, ofLinkEnd from) {
    const bool board = from == ofLinkEnd::Board;
    switch (m.kind) {
    case Kind::Analog: {
        const int value = ofValue14(m.data[0], m.data[1]);
        return named("ANALOG", "ANALOG " + std::to_string(m.channel) + " = " + std::to_string(value),
                     {{"channel", m.channel}, {"value", value}});
    }
    case Kind::Digital: {
        // A port has eight pins, so what the 14-bit value holds above bit 7 is masked off.
        const int bits = ofValue14(m.data[0], m.data[1]) & 0xFF;
        return named("DIGITAL", "DIGITAL port " + std::to_string(m.channel) + " = " + ofPortBits(bits),
                     {{"port", m.channel}, {"bits", bits}});
    }
    case Kind::ReportAnalog:
        return named("REPORT_ANALOG", "REPORT_ANALOG " + std::to_string(m.channel) + " = " + std::to_string(m.data[0]),
                     {{"channel", m.channel}, {"value", m.data[0]}});
    case Kind::ReportDigital:
        return named("REPORT_DIGITAL",
                     "REPORT_DIGITAL port " + std::to_string(m.channel) + " = " + std::to_string(m.data[0]),
                     {{"port", m.channel}, {"value", m.data[0]}});
    case Kind::PinMode:
        return named("SET_PIN_MODE", "SET_PIN_MODE " + std::to_string(m.data[0]) + " " + modeText(m.data[1]),
                     {{"pin", m.data[0]}, {"mode", m.data[1]}});
    case Kind::Version:
        // The host's request comes with empty data, so this return has to stand before the reads
        // below.
        if (!board) return named("REPORT_VERSION", "REPORT_VERSION request");
        return named("REPORT_VERSION", "REPORT_VERSION " + std::to_string(m.data[0]) + "." + std::to_string(m.data[1]),
                     {{"major", m.data[0]}, {"minor", m.data[1]}});
    case Kind::SystemReset: return named("SYSTEM_RESET", "SYSTEM_RESET");
    case Kind::SysEx: {
        ofMessageDescription d = describeSysEx(m, from);
        // A problem found while describing wins over the framer's own, such as a status byte
        // inside the sysex.
        if (d.problem.empty()) d.problem = m.problem;
        return d;
    }
    case Kind::Malformed: break;
    }
    // The name stays empty. The bytes come from raw because the framer empties data for an
    // overlong sysex and puts nothing there for stray bytes.
    ofMessageDescription d;
    d.text = ofHexBytes(m.raw);
    d.problem = m.problem;
    return d;
}

// Needs at least the command byte, which endSysEx() ensures by marking an empty sysex Malformed. A
// case that finds too few bytes, or a board reply that came from the host, breaks out to the plain
// hex form at the end.
ofMessageDescription ofMessageDescriber::describeSysEx(const ofFirmataMessage& m, ofLinkEnd from) {
    const std::vector<unsigned char>& d = m.data;  // d[0] is the command
    const bool board = from == ofLinkEnd::Board;
    // Gives "?" instead of reading past the end, so a SERVO_DETACH without data still reads
    // "SERVO_DETACH ?".
    const auto pin = [&d](std::size_t i) { return i < d.size() ? std::to_string(d[i]) : std::string("?"); };
    ofMessageDescription out;
    switch (d[0]) {
    case REPORT_FIRMWARE:
        if (!board) return named("REPORT_FIRMWARE", "REPORT_FIRMWARE request");
        // The size includes the command byte: three bytes are command, major and minor. The name
        // after them may be empty.
        if (d.size() < 3) {
            out = named("REPORT_FIRMWARE", "REPORT_FIRMWARE " + ofHexBytes(d, 1));
            out.problem = "no version bytes: the client ignores it";
            return out;
        }
        return named("REPORT_FIRMWARE",
                     "REPORT_FIRMWARE " + std::to_string(d[1]) + "." + std::to_string(d[2]) + " " + ofPairText(d, 3),
                     {{"major", d[1]}, {"minor", d[2]}});
    case STRING_DATA: return named("STRING_DATA", "STRING_DATA \"" + ofPairText(d, 1) + "\"");
    case SERVO_ATTACH: {
        std::string text = "SERVO_ATTACH " + pin(1);
        // Six bytes are the command, the pin and two 14-bit values. With fewer, the text stops
        // after the pin.
        if (d.size() >= 6) text += " " + std::to_string(ofValue14(d[2], d[3])) + ".." + std::to_string(ofValue14(d[4], d[5]));
        return named("SERVO_ATTACH", text);
    }
    case SERVO_DETACH: return named("SERVO_DETACH", "SERVO_DETACH " + pin(1));
    case SERVO_WRITE:
        if (d.size() < 4) break;
        return named("SERVO_WRITE", "SERVO_WRITE " + pin(1) + " = " + std::to_string(ofValue14(d[2], d[3])),
                     {{"pin", d[1]}, {"value", ofValue14(d[2], d[3])}});
    case EXTENDED_ANALOG: {
        // The firmware needs the pin and one value group, and reads at most
        // three groups.
        if (d.size() < 3) break;
        const long long value = ofReadGroups(d, 2, 3);
        return named("EXTENDED_ANALOG", "EXTENDED_ANALOG " + pin(1) + " = " + std::to_string(value),
                     {{"pin", d[1]}, {"value", value}});
    }
    case SERVO_CONFIG: {
        if (d.size() < 6) break;
        const int minPulse = ofValue14(d[2], d[3]);
        const int maxPulse = ofValue14(d[4], d[5]);
        return named("SERVO_CONFIG",
                     "SERVO_CONFIG " + pin(1) + " " + std::to_string(minPulse) + ".." + std::to_string(maxPulse),
                     {{"pin", d[1]}, {"min", minPulse}, {"max", maxPulse}});
    }
    case SAMPLING_INTERVAL: {
        if (d.size() < 3) break;
        // There is no pin byte here, so the value starts right after the command.
        const int ms = ofValue14(d[1], d[2]);
        return named("SAMPLING_INTERVAL", "SAMPLING_INTERVAL " + std::to_string(ms) + " ms", {{"ms", ms}});
    }
    case CAPABILITY_QUERY: return named("CAPABILITY_QUERY", "CAPABILITY_QUERY");
    case ANALOG_MAPPING_QUERY: return named("ANALOG_MAPPING_QUERY", "ANALOG_MAPPING_QUERY");
    case PIN_STATE_QUERY: return named("PIN_STATE_QUERY", "PIN_STATE_QUERY " + pin(1));
    case CAPABILITY_RESPONSE:
        // This and the two replies below change the pin table, so they are taken from the board
        // alone.
        if (board) return describeCapabilities(m);
        break;
    case ANALOG_MAPPING_RESPONSE:
        if (board) return describeMapping(m);
        break;
    case PIN_STATE_RESPONSE:
        if (board) return describePinState(m);
        break;
    case I2C_REQUEST:
    case I2C_CONFIG:
    case I2C_REPLY: return describeI2C(m);
    case SERIAL_MESSAGE:
    case ONEWIRE_DATA:
    case STEPPER_DATA:
    case ENCODER_DATA:
    case DHT_DATA:
    case SYSTEM_VARIABLE:
    case SPI_DATA:
    // describeFeature() relies on getting just the commands listed here, as its default stands for
    // the last one.
    case FREQUENCY_COMMAND: return describeFeature(m, from);
    default: break;
    }
    std::string text = "SYSEX " + hexCommand(d[0]);
    if (d.size() > 1) text += " " + ofHexBytes(d, 1);
    return named("SYSEX", text, {{"command", d[0]}});
}

// Returns the entry for a pin, first adding numbered entries up to it: with three in the table,
// asking for 5 adds 3, 4 and 5. number must not be negative. The reference holds until the table
// next changes size.
PinInfo& ofMessageDescriber::pin(int number) {
    while (int(pins_.size()) <= number) {
        pins_.emplace_back();
        pins_.back().pin = int(pins_.size()) - 1;
    }
    return pins_[std::size_t(number)];
}

ofMessageDescription ofMessageDescriber::describeCapabilities(const ofFirmataMessage& m) {
    std::vector<std::vector<PinCapability>> modes;
    std::string why;
    // A refused reply leaves the table and the pin count as they were.
    if (decodeCapabilities(m.data, modes, why) != ReplyProblem::None) {
        ofMessageDescription d = named("CAPABILITY_RESPONSE", "CAPABILITY_RESPONSE " + ofHexBytes(m.data, 1));
        d.problem = why;
        return d;
    }
    // Kept apart from the table's size, which pin() can raise for a mapping or state reply.
    // describeMapping() checks against this count.
    capabilityPins_ = int(modes.size());
    // Entries that remain keep their analog channel and state, so a repeated reply renews just the
    // modes; those past the new count are dropped.
    pins_.resize(modes.size());
    for (std::size_t p = 0; p < modes.size(); ++p) {
        pins_[p].pin = int(p);
        pins_[p].modes = modes[p];
    }
    ofMessageDescription d = named("CAPABILITY_RESPONSE", "CAPABILITY_RESPONSE " + std::to_string(modes.size()) + " pins",
                                   {{"pins", (long long)modes.size()}});
    d.detail = formatPinTable(pins_);
    return d;
}

ofMessageDescription ofMessageDescriber::describeMapping(const ofFirmataMessage& m) {
    std::vector<int> channels;
    std::string why;
    if (decodeAnalogMapping(m.data, capabilityPins_, channels, why) != ReplyProblem::None) {
        ofMessageDescription d = named("ANALOG_MAPPING_RESPONSE", "ANALOG_MAPPING_RESPONSE " + ofHexBytes(m.data, 1));
        d.problem = why;
        return d;
    }
    std::string list;
    int analog = 0;
    for (std::size_t p = 0; p < channels.size(); ++p) {
        // A negative channel is stored too, so a pin that stops being analog loses its old one.
        // Channels -1 -1 0 1 give "4 pins, 2 analog: 2=A0 3=A1".
        pin(int(p)).analogChannel = channels[p];
        if (channels[p] < 0) continue;
        ++analog;
        list += " " + std::to_string(p) + "=A" + std::to_string(channels[p]);
    }
    return named("ANALOG_MAPPING_RESPONSE",
                 "ANALOG_MAPPING_RESPONSE " + std::to_string(channels.size()) + " pins, " + std::to_string(analog) +
                     " analog" + (list.empty() ? "" : ":" + list),
                 {{"pins", (long long)channels.size()}, {"analog", analog}});
}

ofMessageDescription ofMessageDescriber::describePinState(const ofFirmataMessage& m) {
    PinStateReply reply;
    std::string why;
    if (decodePinState(m.data, reply, why) != ReplyProblem::None) {
        ofMessageDescription d = named("PIN_STATE_RESPONSE", "PIN_STATE_RESPONSE " + ofHexBytes(m.data, 1));
        d.problem = why;
        return d;
    }
    // pin() adds the entry if it is absent, so a state reply may come before the capabilities.
    PinInfo& info = pin(reply.pin);
    info.stateKnown = true;
    info.mode = reply.mode;
    info.state = reply.state;
    return named("PIN_STATE_RESPONSE",
                 "PIN_STATE_RESPONSE " + std::to_string(reply.pin) + " " + modeText(reply.mode) + " " +
                     std::to_string(reply.state),
                 {{"pin", reply.pin}, {"mode", reply.mode}, {"state", reply.state}});
}
