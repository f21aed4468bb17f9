// ofI2C: decoding and encoding of the I2C messages.

#include <firmata-client/ofI2C.h>

#include <cstddef>
#include <cstdio>

#include <firmata-client/firmataProtocol.h>
#include <firmata-client/ofSevenBit.h>

#include "ofMessageChecks.h"

namespace {

// The 14-bit value in the two groups at `i` (the callers know both are there).
int pairAt(const std::vector<unsigned char>& message, std::size_t i) { return ofValue14(message[i], message[i + 1]); }

}  // namespace

// Fields are written as the checks proceed, so after a refusal `reply` may hold a new address with
// old or partial data.
bool decodeI2CReply(const std::vector<unsigned char>& message, ofI2CReply& reply, std::string& why) {
    if (!onlyDataBytes(message, 1, "I2C reply", why)) return false;
    // Command, address pair, register pair.
    if (message.size() < 5) {
        why = "the I2C reply is cut short: " + std::to_string(message.size() - 1) +
              " bytes, fewer than its address and register";
        return false;
    }
    // The size is at least 5 here, so the subtraction cannot wrap. Five bytes exactly is a valid
    // reply without data, which ofI2CScan takes as "no device at this address".
    if ((message.size() - 5) % 2 != 0) {
        why = "the I2C reply has an odd number of data bytes (" + std::to_string(message.size() - 5) +
              "): a byte is missing";
        return false;
    }
    reply.address = pairAt(message, 1);
    reply.reg = pairAt(message, 3);
    // A pair can express values up to 16383, far more than an address may have.
    if (reply.address > I2C_10BIT_ADDRESS_MAX) {
        why = "the I2C reply names address " + std::to_string(reply.address) + ", beyond any I2C address";
        return false;
    }
    reply.data.clear();
    for (std::size_t i = 5; i + 1 < message.size(); i += 2) {
        const int value = pairAt(message, i);
        // A data byte fills the low group and one bit of the high one: 0x7F 0x01 is 255 and
        // passes, 0x00 0x02 is 256 and is refused.
        if (value > 0xFF) {
            why = "the I2C reply carries " + std::to_string(value) + " at offset " + std::to_string(i) +
                  ", which is no byte";
            return false;
        }
        reply.data.push_back(static_cast<unsigned char>(value));
    }
    return true;
}

// Splits the mode byte into flags, mode and address bits, and keeps all the values as sent besides
// reading them as register and count.
bool decodeI2CRequest(const std::vector<unsigned char>& message, ofI2CRequest& request, std::string& why) {
    if (!onlyDataBytes(message, 1, "I2C request", why)) return false;
    if (message.size() < 3) {
        why = "the I2C request is cut short: it has no address and mode";
        return false;
    }
    if ((message.size() - 3) % 2 != 0) {
        why = "the I2C request has an odd number of data bytes (" + std::to_string(message.size() - 3) + ")";
        return false;
    }
    const int modeByte = message[2];
    request.tenBit = (modeByte & I2C_10BIT_ADDRESS) != 0;
    request.repeatedStart = (modeByte & I2C_REPEATED_START) != 0;
    request.mode = modeByte & I2C_MODE_MASK;
    // A 10-bit address keeps its top three bits in the mode byte's lowest.
    request.address = ofValue14(message[1], request.tenBit ? modeByte & 0x07 : 0);
    request.values.clear();
    for (std::size_t i = 3; i + 1 < message.size(); i += 2) request.values.push_back(pairAt(message, i));
    request.reg = -1;
    request.count = -1;
    // One value is a count, two are a register and a count; with none, or more than two, both stay
    // -1. The mode is not consulted, so a write of two values fills them as well: look at `mode`
    // before using them.
    if (request.values.size() == 2) {
        request.reg = request.values[0];
        request.count = request.values[1];
    } else if (request.values.size() == 1) {
        request.count = request.values[0];
    }
    return true;
}

bool decodeI2CConfig(const std::vector<unsigned char>& message, int& delayMicros, std::string& why) {
    if (!onlyDataBytes(message, 1, "I2C config", why)) return false;
    // The delay is optional: a message too short for a whole pair means 0, and bytes after the
    // pair are ignored.
    delayMicros = message.size() >= 3 ? pairAt(message, 1) : 0;
    return true;
}

// `modeAndFlags` is the mode byte without its address bits. Nothing is refused: bits that do not
// fit are dropped.
std::vector<unsigned char> encodeI2CRequest(int address, int modeAndFlags, const std::vector<int>& values) {
    std::vector<unsigned char> out;
    out.reserve(3 + 2 * values.size());
    out.push_back(static_cast<unsigned char>(I2C_REQUEST));
    out.push_back(ofGroup7(static_cast<std::uint32_t>(address), 0));
    // The address bits above the low seven go out only with the 10-bit flag: 0x2A5 is sent as
    // 0x25, with 0x05 in the mode byte. Without the flag they are lost.
    const int high = (modeAndFlags & I2C_10BIT_ADDRESS) ? ofGroup7(static_cast<std::uint32_t>(address), 1) & 0x07 : 0;
    // The mask clears the three bits reserved for the address, and bit 7, which would turn this
    // into a status byte.
    out.push_back(static_cast<unsigned char>((modeAndFlags & 0x78) | high));
    for (int v : values) ofAppendGroups(out, static_cast<std::uint32_t>(v), 2);
    return out;
}

std::string ofI2CHex(int value) {
    // At least two digits, more when needed: 10 gives 0x0A, 677 gives 0x2A5. The longest text,
    // eight digits, takes 11 of the 16 characters.
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%02X", unsigned(value));
    return buf;
}
