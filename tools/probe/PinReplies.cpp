/*
 * Decodes the three pin replies, checking the bytes as it reads them. The capability reply has to
 * come first, because it creates the list of pins that decodeAnalogMapping() then fills in by
 * position. decodePinState() stands alone and returns plain numbers, leaving it to the caller to
 * store them. In each message byte 0 is the command, which the decoders skip without checking it.
 */
#include "PinReplies.h"

#include <cstdio>

#include "pinCapability.h"

namespace {

std::string hexByte(unsigned b) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", b);
    return buf;
}

// Wider states would not fit a long long; no board has them.
constexpr size_t kMaxStateGroups = 8;

}  // namespace

bool PinInfo::supports(int wanted) const {
    for (const PinCapability& c : modes)
        if (c.mode == wanted) return true;
    return false;
}

// Walks the bytes as pairs, with 7F in the place of a mode closing the current pin. For 6C 00 01
// 7F 7F, pin 0 gets mode 0 with resolution 1, and pin 1 has no modes.
ReplyProblem decodeCapabilities(const std::vector<unsigned char>& message, std::vector<PinInfo>& pins,
                                std::string& why) {
    pins.clear();
    PinInfo current;
    bool inPin = false;  // bytes of a pin's list since the last 7F
    size_t i = 1;
    while (i < message.size()) {
        const unsigned char b = message[i];
        if (b == CAPABILITY_END) {
            // Pins carry no number in the reply, so the count of those already closed is the
            // number of this one.
            current.pin = int(pins.size());
            pins.push_back(current);
            current = PinInfo{};
            inPin = false;
            ++i;
            // Tested after adding, so exactly TOTAL_PINS pins are accepted and one more is
            // refused.
            if (pins.size() > size_t(TOTAL_PINS)) {
                why = "the capability reply lists more than " + std::to_string(TOTAL_PINS) +
                      " pins, more than the client's tables hold";
                return ReplyProblem::TooManyPins;
            }
            continue;
        }
        // A mode and its resolution; the resolution may be any data byte,
        // 7F included.
        inPin = true;
        // At an odd last byte there is no partner to read, so just that byte is checked before the
        // loop is left.
        const bool havePair = i + 1 < message.size();
        for (size_t k = i; k < i + (havePair ? 2 : 1); ++k) {
            if (message[k] >= 0x80) {
                why = "the capability reply holds " + hexByte(message[k]) + " at offset " + std::to_string(k) +
                      ", which is no data byte: another message cut into it";
                return ReplyProblem::Truncated;
            }
        }
        if (!havePair) break;
        current.modes.push_back({message[i], message[i + 1]});
        i += 2;
    }
    if (!inPin && !pins.empty()) return ReplyProblem::None;
    // For 6C 00 7F the 7F is read as the resolution of mode 0, so no pin is ever closed and the
    // message ends here.
    if (pins.empty() && inPin) {
        why = "the capability reply has no 7F ending a pin's list of modes";
        return ReplyProblem::NoTerminators;
    }
    if (pins.empty()) {
        why = "the capability reply lists no pins";
        return ReplyProblem::Truncated;
    }
    // The size is the number of the unfinished pin: after one closed pin, the list that broke off
    // is that of pin 1.
    why = "the capability reply is cut short inside the list of pin " + std::to_string(pins.size());
    return ReplyProblem::Truncated;
}

ReplyProblem decodeAnalogMapping(const std::vector<unsigned char>& message, std::vector<PinInfo>& pins,
                                 std::string& why) {
    // The test for an empty message keeps the unsigned subtraction from wrapping round.
    const size_t entries = message.empty() ? 0 : message.size() - 1;
    if (entries != pins.size()) {
        why = "the analog mapping reply has " + std::to_string(entries) + " entries for the " +
              std::to_string(pins.size()) + " pins of the capability reply";
        return ReplyProblem::BadMapping;
    }
    for (size_t pin = 0; pin < entries; ++pin) {
        const unsigned char b = message[pin + 1];
        if (b >= 0x80) {
            why = "the analog mapping reply gives pin " + std::to_string(pin) + " the byte " + hexByte(b) +
                  ", which is no channel";
            return ReplyProblem::BadMapping;
        }
        // Written pin by pin, so when a later byte is refused the earlier pins already have their
        // new channels.
        pins[pin].analogChannel = b == CAPABILITY_END ? -1 : b;
    }
    return ReplyProblem::None;
}

bool decodePinState(const std::vector<unsigned char>& message, int& pin, int& mode, long long& state) {
    // The shortest reply is command, pin, mode and one state group; the longest is 11 bytes, whose
    // eight groups make 56 bits. The outputs are not touched until all checks have passed.
    if (message.size() < 4 || message.size() > 3 + kMaxStateGroups) return false;
    for (size_t i = 1; i < message.size(); ++i)
        if (message[i] >= 0x80) return false;
    pin = message[1];
    mode = message[2];
    state = 0;
    // Group 0 holds the lowest bits: 6E 09 03 00 01 gives pin 9, mode 3 and state 1 << 7 = 128.
    // The cast comes before the shift, which reaches 49 and would be too wide for a 32-bit int.
    for (size_t i = 3; i < message.size(); ++i) state |= static_cast<long long>(message[i]) << (7 * (i - 3));
    return true;
}
