#pragma once
// ofSevenBit: how the protocol carries numbers and bytes in data bytes, which
// have their top bit clear (a byte with the top bit set is a status byte and
// starts another message). One place for every encoding, used by the client,
// the decoder, the programs and the simulated board alike, so that nothing
// else shifts or masks 7-bit groups.
//
//   groups      a number in 7-bit groups, least significant first
//               (14-bit values are two groups: 1023 = 7F 07)
//   pairs       each 8-bit byte as two data bytes, its low 7 bits then its
//               top bit ('A' = 41 00; text and I2C data travel this way)
//   packed      a run of 8-bit bytes packed bit by bit into 7-bit data
//               bytes, least significant bit first (8 bytes take 10 data
//               bytes, the last group padded with zeros): the configurable
//               firmware's OneWire data
//   signed 28   sign and magnitude in five groups: the magnitude in the
//               groups, the sign in bit 3 of the fifth (stepper positions)
//   custom float  four data bytes: a 23-bit significand in groups (the
//               fourth byte's bits 0-1 are its top bits), the fourth byte's
//               bits 2-5 an exponent e stored as e + 11, bit 6 the sign;
//               the value is significand x 10^e (stepper speeds: 500 =
//               05 00 00 34)
//
// Readers take the data of a whole message and an index, and never read past
// its end: a byte beyond the end counts as 0. A caller that must refuse a
// message cut short checks its length first (the client does, see
// pinReplies.h and ofI2C.h).
//
// Header only, in the protocol target: the simulated board uses it without
// the client.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using ofDataBytes = std::vector<unsigned char>;

// --- groups -----------------------------------------------------------------

// Group `group` (0 = the lowest 7 bits) of `value`.
inline unsigned char ofGroup7(std::uint32_t value, int group) {
    return static_cast<unsigned char>((value >> (7 * group)) & 0x7F);
}

// The fewest groups that carry `value` (at least one).
inline int ofGroupCount(std::uint32_t value) {
    int groups = 1;
    while (groups < 5 && (value >> (7 * groups)) != 0) ++groups;
    return groups;
}

// Appends the `groups` lowest groups of `value`, least significant first.
inline void ofAppendGroups(ofDataBytes& out, std::uint32_t value, int groups) {
    for (int g = 0; g < groups; ++g) out.push_back(ofGroup7(value, g));
}

// The number in `groups` groups of `data` from index `from` on (top bits of
// each data byte ignored).
inline std::uint32_t ofReadGroups(const ofDataBytes& data, std::size_t from, int groups) {
    std::uint32_t value = 0;
    for (int g = 0; g < groups; ++g) {
        const std::size_t i = from + static_cast<std::size_t>(g);
        if (i < data.size()) value |= std::uint32_t(data[i] & 0x7F) << (7 * g);
    }
    return value;
}

// The same for up to nine groups (a pin state may take eight).
inline std::uint64_t ofReadWideGroups(const ofDataBytes& data, std::size_t from, int groups) {
    std::uint64_t value = 0;
    for (int g = 0; g < groups && g < 9; ++g) {
        const std::size_t i = from + static_cast<std::size_t>(g);
        if (i < data.size()) value |= std::uint64_t(data[i] & 0x7F) << (7 * g);
    }
    return value;
}

// A 14-bit value from its two groups.
inline int ofValue14(unsigned char lo, unsigned char hi) { return (lo & 0x7F) | ((hi & 0x7F) << 7); }

// --- pairs ------------------------------------------------------------------

inline void ofAppendPairs(ofDataBytes& out, const unsigned char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(bytes[i] & 0x7F);
        out.push_back((bytes[i] >> 7) & 0x01);
    }
}
inline void ofAppendPairs(ofDataBytes& out, const ofDataBytes& bytes) {
    ofAppendPairs(out, bytes.data(), bytes.size());
}
inline void ofAppendPairs(ofDataBytes& out, const std::string& text) {
    ofAppendPairs(out, reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// The bytes in the pairs of `data` from `from` up to `end` (exclusive, at
// most the size): byte = (low + 128 * high) mod 256. A last byte without its
// partner is dropped.
inline ofDataBytes ofReadPairs(const ofDataBytes& data, std::size_t from, std::size_t end = SIZE_MAX) {
    if (end > data.size()) end = data.size();
    ofDataBytes bytes;
    for (std::size_t i = from; i + 1 < end; i += 2)
        bytes.push_back(static_cast<unsigned char>((data[i] + 128 * data[i + 1]) & 0xFF));
    return bytes;
}
inline std::string ofReadPairString(const ofDataBytes& data, std::size_t from, std::size_t end = SIZE_MAX) {
    const ofDataBytes bytes = ofReadPairs(data, from, end);
    return std::string(bytes.begin(), bytes.end());
}

// --- packed -----------------------------------------------------------------

// The data bytes that `count` packed 8-bit bytes take.
inline std::size_t ofPackedSize(std::size_t count) { return (count * 8 + 6) / 7; }

inline void ofAppendPacked(ofDataBytes& out, const ofDataBytes& bytes) {
    unsigned bits = 0;
    int held = 0;
    for (unsigned char b : bytes) {
        bits |= unsigned(b) << held;
        held += 8;
        while (held >= 7) {
            out.push_back(bits & 0x7F);
            bits >>= 7;
            held -= 7;
        }
    }
    if (held > 0) out.push_back(bits & 0x7F);
}

// The whole 8-bit bytes packed in `data` from `from` up to `end`
// (exclusive): floor(7 * n / 8) of them for n data bytes; the padding bits
// left over are dropped.
inline ofDataBytes ofReadPacked(const ofDataBytes& data, std::size_t from, std::size_t end = SIZE_MAX) {
    if (end > data.size()) end = data.size();
    ofDataBytes bytes;
    unsigned bits = 0;
    int held = 0;
    for (std::size_t i = from; i < end; ++i) {
        bits |= unsigned(data[i] & 0x7F) << held;
        held += 7;
        if (held >= 8) {
            bytes.push_back(static_cast<unsigned char>(bits & 0xFF));
            bits >>= 8;
            held -= 8;
        }
    }
    return bytes;
}

// --- signed 28 --------------------------------------------------------------

// The largest magnitude the signed 28 form carries.
constexpr std::int32_t OF_SIGNED28_MAX = (1 << 28) - 1;

// Appends `value` (|value| <= OF_SIGNED28_MAX; larger magnitudes are the
// caller's to refuse) as five groups.
inline void ofAppendSigned28(ofDataBytes& out, std::int32_t value) {
    const std::uint32_t magnitude = value < 0 ? std::uint32_t(-std::int64_t(value)) : std::uint32_t(value);
    ofAppendGroups(out, magnitude & std::uint32_t(OF_SIGNED28_MAX), 4);
    out.push_back(static_cast<unsigned char>(((magnitude >> 28) & 0x07) | (value < 0 ? 0x08 : 0x00)));
}

inline std::int32_t ofReadSigned28(const ofDataBytes& data, std::size_t from) {
    const std::uint32_t fifth = ofReadGroups(data, from + 4, 1);
    const std::int64_t magnitude = ofReadGroups(data, from, 4) | ((fifth & 0x07u) << 28);
    return static_cast<std::int32_t>((fifth & 0x08u) ? -magnitude : magnitude);
}

// --- custom float -----------------------------------------------------------

constexpr int OF_CUSTOM_FLOAT_EXPONENT_MIN = -11;
constexpr int OF_CUSTOM_FLOAT_EXPONENT_MAX = 4;
constexpr std::uint32_t OF_CUSTOM_FLOAT_SIGNIFICAND_MAX = (1u << 23) - 1;

// Appends `value` as a custom float: the most precise significand that fits,
// then trailing decimal zeros moved into the exponent (500 = 5 x 10^2, as the
// firmware's own examples write it). Answers false, appending nothing, for a
// value the form cannot carry (not finite, or above 8388607 x 10^4).
inline bool ofAppendCustomFloat(ofDataBytes& out, double value) {
    if (!std::isfinite(value)) return false;
    const double magnitude = std::fabs(value);
    std::uint32_t significand = 0;
    int exponent = 0;
    if (magnitude > 0) {
        bool found = false;
        for (exponent = OF_CUSTOM_FLOAT_EXPONENT_MIN; exponent <= OF_CUSTOM_FLOAT_EXPONENT_MAX; ++exponent) {
            const double s = std::round(magnitude / std::pow(10.0, exponent));
            if (s <= double(OF_CUSTOM_FLOAT_SIGNIFICAND_MAX)) {
                significand = static_cast<std::uint32_t>(s);
                found = true;
                break;
            }
        }
        if (!found) return false;
        while (significand != 0 && significand % 10 == 0 && exponent < OF_CUSTOM_FLOAT_EXPONENT_MAX) {
            significand /= 10;
            ++exponent;
        }
        if (significand == 0) exponent = 0;
    }
    ofAppendGroups(out, significand, 3);
    out.push_back(static_cast<unsigned char>(((significand >> 21) & 0x03) |
                                             ((exponent - OF_CUSTOM_FLOAT_EXPONENT_MIN) << 2) |
                                             (value < 0 ? 0x40 : 0x00)));
    return true;
}

inline double ofReadCustomFloat(const ofDataBytes& data, std::size_t from) {
    const std::uint32_t fourth = ofReadGroups(data, from + 3, 1);
    const std::uint32_t significand = ofReadGroups(data, from, 3) | ((fourth & 0x03u) << 21);
    const int exponent = int((fourth >> 2) & 0x0F) + OF_CUSTOM_FLOAT_EXPONENT_MIN;
    const double value = double(significand) * std::pow(10.0, exponent);
    return (fourth & 0x40u) ? -value : value;
}
