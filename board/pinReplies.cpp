// pinReplies: decoding of the replies to the three pin queries.

#include <firmata-client/pinReplies.h>

#include <cstddef>
#include <cstdio>
#include <utility>

#include <firmata-client/firmataProtocol.h>
#include <firmata-client/ofSevenBit.h>

namespace {

std::string hexByte(unsigned b) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", b);
    return buf;
}

// Wider states would not fit a long long; no board has them.
constexpr std::size_t MAX_STATE_GROUPS = 8;

// The offset of the first byte from `from` on that is no data byte, or 0.
std::size_t firstStatusByte(const std::vector<unsigned char>& message, std::size_t from) {
    // Callers start at offset 1, so 0 can stand for "none found" and the result can be tested as a
    // condition.
    for (std::size_t i = from; i < message.size(); ++i)
        if (message[i] >= 0x80) return i;
    return 0;
}

}  // namespace

// Walks the list as pairs of mode and resolution, with 7F in a mode's place closing a pin. After
// the first byte, 00 01 01 01 7F 7F gives pin 0 two modes and pin 1 none. On a refusal pins may
// hold the pins read so far.
ReplyProblem decodeCapabilities(const std::vector<unsigned char>& message,
                                std::vector<std::vector<PinCapability>>& pins, std::string& why) {
    pins.clear();
    if (const std::size_t at = firstStatusByte(message, 1)) {
        why = "the capability reply holds " + hexByte(message[at]) + " at offset " + std::to_string(at) +
              ", which is no data byte: another message cut into it";
        return ReplyProblem::Truncated;
    }
    std::vector<PinCapability> current;
    bool inPin = false;  // bytes of a pin's list since the last 7F
    std::size_t i = 1;
    while (i < message.size()) {
        if (message[i] == CAPABILITY_END) {
            pins.push_back(std::move(current));
            // A moved-from vector has no specified content, so it is emptied before the next pin
            // fills it.
            current.clear();
            inPin = false;
            ++i;
            if (pins.size() > std::size_t(TOTAL_PINS)) {
                why = "the capability reply lists more than " + std::to_string(TOTAL_PINS) +
                      " pins, more than the client's tables hold";
                return ReplyProblem::TooManyPins;
            }
            continue;
        }
        // A mode and its resolution; the resolution may be any data byte,
        // 7F included.
        inPin = true;
        // A mode without its resolution ends the walk with inPin still true, which the checks
        // below report as a cut list.
        if (i + 1 >= message.size()) break;
        current.push_back({message[i], message[i + 1]});
        i += 2;
    }
    // A complete reply ends exactly on a 7F, with at least one pin closed.
    if (!inPin && !pins.empty()) return ReplyProblem::None;
    if (pins.empty() && inPin) {
        why = "the capability reply has no 7F ending a pin's list of modes";
        return ReplyProblem::NoTerminators;
    }
    // Reached only when nothing follows the first byte.
    if (pins.empty()) {
        why = "the capability reply lists no pins";
        return ReplyProblem::Truncated;
    }
    // Pins count from 0, so the number already closed is also the number of the pin that was cut.
    why = "the capability reply is cut short inside the list of pin " + std::to_string(pins.size());
    return ReplyProblem::Truncated;
}

std::string analogMappingMismatch(std::size_t entries, int pinCount) {
    return "the analog mapping reply has " + std::to_string(entries) + " entries for the " +
           std::to_string(pinCount) + " pins of the capability reply";
}

// With a positive pinCount the entries must match it exactly; otherwise 1 to TOTAL_PINS entries
// will do. Entries 7F 7F 00 01 give the channels -1, -1, 0, 1. A refusal partway leaves the
// channels read before it.
ReplyProblem decodeAnalogMapping(const std::vector<unsigned char>& message, int pinCount,
                                 std::vector<int>& channels, std::string& why) {
    channels.clear();
    // Guards an empty message, where size() - 1 would wrap to a huge count.
    const std::size_t entries = message.empty() ? 0 : message.size() - 1;
    if (pinCount > 0 && entries != std::size_t(pinCount)) {
        why = analogMappingMismatch(entries, pinCount);
        return ReplyProblem::BadMapping;
    }
    if (pinCount <= 0 && (entries == 0 || entries > std::size_t(TOTAL_PINS))) {
        why = "the analog mapping reply has " + std::to_string(entries) + " entries, not 1 to " +
              std::to_string(TOTAL_PINS);
        return ReplyProblem::BadMapping;
    }
    // Which pin has each channel so far; 7F is "none", so 0..126.
    std::vector<int> pinOf(CAPABILITY_END, -1);
    for (std::size_t pin = 0; pin < entries; ++pin) {
        const unsigned char b = message[pin + 1];
        // This test and the one for 7F must come before pinOf[b], which has entries for 0 to 126
        // only.
        if (b >= 0x80) {
            why = "the analog mapping reply gives pin " + std::to_string(pin) + " the byte " + hexByte(b) +
                  ", which is no channel";
            return ReplyProblem::BadMapping;
        }
        if (b == CAPABILITY_END) {
            channels.push_back(-1);
            continue;
        }
        // A channel belongs to one pin at most, so that a channel can be led back to its pin
        // without doubt.
        if (pinOf[b] >= 0) {
            why = "the analog mapping reply gives channel " + std::to_string(b) + " to both pin " +
                  std::to_string(pinOf[b]) + " and pin " + std::to_string(pin);
            return ReplyProblem::BadMapping;
        }
        pinOf[b] = int(pin);
        channels.push_back(b);
    }
    return ReplyProblem::None;
}

// The reply is filled only after all the checks, so a refused message leaves it as it was.
ReplyProblem decodePinState(const std::vector<unsigned char>& message, PinStateReply& reply, std::string& why) {
    // The first byte, the pin, the mode and at least one group of state.
    if (message.size() < 4) {
        why = "the pin state reply has no state";
        return ReplyProblem::BadPinState;
    }
    if (const std::size_t at = firstStatusByte(message, 1)) {
        why = "the pin state reply holds " + hexByte(message[at]) + " at offset " + std::to_string(at) +
              ", which is no data byte: another message cut into it";
        return ReplyProblem::BadPinState;
    }
    if (message[1] >= TOTAL_PINS) {
        why = "the pin state reply is for pin " + std::to_string(message[1]) + ", beyond the client's " +
              std::to_string(TOTAL_PINS) + " pins";
        return ReplyProblem::BadPinState;
    }
    // Eight groups make 56 bits, so the longest message taken has 11 bytes and the cast below
    // cannot turn the state negative.
    if (message.size() > 3 + MAX_STATE_GROUPS) {
        why = "the pin state reply has a state of " + std::to_string(message.size() - 3) +
              " groups of 7 bits, wider than " + std::to_string(MAX_STATE_GROUPS);
        return ReplyProblem::BadPinState;
    }
    reply.pin = message[1];
    reply.mode = message[2];
    reply.state = static_cast<long long>(ofReadWideGroups(message, 3, int(message.size() - 3)));
    return ReplyProblem::None;
}
