// ofEncoder: decoding and encoding of the encoder messages.

#include <firmata-client/ofEncoder.h>

#include <firmata-client/firmataProtocol.h>

#include "ofMessageChecks.h"

namespace {
// A position's first byte holds the sign in bit 6 above the encoder number in bits 0..5; the
// distance follows as a plain magnitude, not as two's complement.
constexpr int SIGN = 0x40;
constexpr int ENCODER_NUMBER = 0x3F;
}  // namespace

// `out` is reset first, so fields the command does not carry keep their defaults. Numbers and pins
// are handed out as the raw 7-bit bytes, without a range check.
bool decodeEncoderCommand(const ofDataBytes& message, ofEncoderCommand& out, std::string& why) {
    const char* what = "encoder command";
    if (!onlyDataBytes(message, 1, what, why) || !atLeast(message, 2, what, why)) return false;
    out = ofEncoderCommand();
    out.command = message[1];
    switch (out.command) {
    case ENCODER_ATTACH:
        if (!exactly(message, 5, "encoder attach", why)) return false;
        out.encoder = message[2];
        out.pinA = message[3];
        out.pinB = message[4];
        return true;
    case ENCODER_REPORT_POSITION:
    case ENCODER_RESET_POSITION:
    case ENCODER_DETACH:
        if (!exactly(message, 3, what, why)) return false;
        out.encoder = message[2];
        return true;
    case ENCODER_REPORT_POSITIONS: return exactly(message, 2, what, why);
    case ENCODER_REPORT_AUTO:
        if (!exactly(message, 3, what, why)) return false;
        out.autoReport = message[2];
        return true;
    default: break;
    }
    why = "the encoder command " + std::to_string(out.command) + " is none the firmware knows";
    return false;
}

// Sends just the fields decodeEncoderCommand() expects for the command; one it does not list goes
// out as two bare bytes. Each value is cut to its low seven bits.
ofDataBytes encodeEncoderCommand(const ofEncoderCommand& c) {
    ofDataBytes out = {static_cast<unsigned char>(ENCODER_DATA), ofGroup7(std::uint32_t(c.command), 0)};
    const auto put = [&out](int v) { out.push_back(ofGroup7(std::uint32_t(v), 0)); };
    switch (c.command) {
    case ENCODER_ATTACH:
        put(c.encoder);
        put(c.pinA);
        put(c.pinB);
        break;
    case ENCODER_REPORT_POSITION:
    case ENCODER_RESET_POSITION:
    case ENCODER_DETACH: put(c.encoder); break;
    case ENCODER_REPORT_AUTO: put(c.autoReport); break;
    default: break;
    }
    return out;
}

// On a refusal inside the loop `out` keeps the positions decoded before the bad one, so it counts
// only when the answer is true.
bool decodeEncoderPositions(const ofDataBytes& message, std::vector<ofEncoderPosition>& out, std::string& why) {
    const char* what = "encoder position";
    // Six bytes are the command byte and one position: a message without positions is refused.
    if (!onlyDataBytes(message, 1, what, why) || !atLeast(message, 6, what, why)) return false;
    // Positions follow each other without a count, so the length alone gives it: 11 bytes make two
    // positions.
    if ((message.size() - 1) % 5 != 0) {
        why = "the encoder positions take " + std::to_string(message.size() - 1) +
              " bytes, no whole number of 5-byte positions";
        return false;
    }
    out.clear();
    for (std::size_t i = 1; i < message.size(); i += 5) {
        ofEncoderPosition p;
        p.encoder = message[i] & ENCODER_NUMBER;
        // Six bits can name encoders up to 63, hence the check against the firmware's own limit.
        if (p.encoder >= ENCODERS_MAX) {
            why = "the encoder position names encoder " + std::to_string(p.encoder) + ", beyond the firmware's " +
                  std::to_string(ENCODERS_MAX);
            return false;
        }
        // Four groups hold 28 bits, at most 268435455, so neither the cast nor the negation can
        // overflow. 0x40 0x2C 0x01 0x00 0x00 is encoder 0 at -(44 + 128) = -172.
        const std::int32_t magnitude = std::int32_t(ofReadGroups(message, i + 1, 4));
        p.position = (message[i] & SIGN) ? -magnitude : magnitude;
        out.push_back(p);
    }
    return true;
}

ofDataBytes encodeEncoderPositions(const std::vector<ofEncoderPosition>& positions) {
    ofDataBytes out = {static_cast<unsigned char>(ENCODER_DATA)};
    for (const ofEncoderPosition& p : positions) {
        // Widened to 64 bits before negating, because the lowest 32-bit value has no positive
        // counterpart. Of the magnitude only the low 28 bits are sent.
        const std::uint32_t magnitude = p.position < 0 ? std::uint32_t(-std::int64_t(p.position)) : std::uint32_t(p.position);
        out.push_back(static_cast<unsigned char>((p.encoder & ENCODER_NUMBER) | (p.position < 0 ? SIGN : 0)));
        ofAppendGroups(out, magnitude, 4);
    }
    return out;
}
