// ofOneWire: decoding and encoding of the OneWire messages, the bus's CRC
// and the ROMs as text.

#include <firmata-client/ofOneWire.h>

#include <cstdio>

#include <firmata-client/firmataProtocol.h>

#include "ofMessageChecks.h"

namespace {

// The bytes packed from index 3 on, refused when the data bytes are not
// exactly what those bytes take (more padding than the last group needs).
bool packedBytes(const ofDataBytes& message, const char* what, ofDataBytes& bytes, std::string& why) {
    bytes = ofReadPacked(message, 3);
    // Packing the result again must give the same length. Nine data bytes hold 63 bits, so seven
    // whole bytes, but seven bytes need only eight data bytes: nine are refused. The subtraction
    // needs a message of at least 3 bytes, which decodeOneWireMessage checks first.
    if (ofPackedSize(bytes.size()) == message.size() - 3) return true;
    why = std::string("the ") + what + "'s " + std::to_string(message.size() - 3) +
          " packed data bytes do not come out in whole bytes";
    return false;
}

// The lowest byte comes first: 0x2C 0x01 gives 0x012C, which is 300. The caller must have checked
// that `count` bytes exist from `from` on, and `count` may be at most 4. Each byte is widened to
// 32 unsigned bits before the shift, so a high top byte cannot run into a sign bit.
std::uint32_t littleEndian(const ofDataBytes& bytes, std::size_t from, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value |= std::uint32_t(bytes[from + std::size_t(i)]) << (8 * i);
    return value;
}

// Bits above `count` bytes are dropped silently: 70000 written in 2 bytes goes out as 4464.
void appendLittleEndian(ofDataBytes& out, std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) out.push_back(static_cast<unsigned char>((value >> (8 * i)) & 0xFF));
}

// The flags in out.command decide which fields are present. They have no markers of their own, so
// they can only be told apart by their fixed order: ROM, read count with correlation id, delay,
// then the bytes to write.
bool decodeCommand(const ofDataBytes& message, ofOneWireMessage& out, std::string& why) {
    ofDataBytes bytes;
    if (!packedBytes(message, "OneWire command", bytes, why)) return false;
    const int flags = out.command;
    std::size_t need = 0;
    if (flags & ONEWIRE_SELECT) need += 8;
    if (flags & ONEWIRE_READ) need += 4;
    if (flags & ONEWIRE_DELAY) need += 4;
    // Bytes to write have no length field, so with ONEWIRE_WRITE the size is only a minimum;
    // without it the size must match exactly. Select plus read needs 8 + 4 = 12 bytes. The reads
    // below index without further checks and depend on this one.
    if (bytes.size() < need || (!(flags & ONEWIRE_WRITE) && bytes.size() != need)) {
        why = "the OneWire command carries " + std::to_string(bytes.size()) + " bytes where its flags want " +
              std::to_string(need) + ((flags & ONEWIRE_WRITE) ? " and the bytes to write" : "");
        return false;
    }
    std::size_t at = 0;
    if (flags & ONEWIRE_SELECT) {
        for (std::size_t i = 0; i < 8; ++i) out.rom[i] = bytes[at + i];
        at += 8;
    }
    if (flags & ONEWIRE_READ) {
        out.readCount = int(littleEndian(bytes, at, 2));
        out.correlationId = int(littleEndian(bytes, at + 2, 2));
        at += 4;
    }
    if (flags & ONEWIRE_DELAY) {
        out.delayMs = littleEndian(bytes, at, 4);
        at += 4;
    }
    // Whatever follows the fixed fields is the data to write, which may be empty.
    if (flags & ONEWIRE_WRITE) out.data.assign(bytes.begin() + std::ptrdiff_t(at), bytes.end());
    return true;
}

}  // namespace

// The length check comes before command and pin are read. `out` is untouched when these first
// checks fail, but a later failure leaves it partly filled, so it may be used only after a return
// of true.
bool decodeOneWireMessage(const ofDataBytes& message, ofOneWireMessage& out, std::string& why) {
    const char* what = "OneWire message";
    if (!onlyDataBytes(message, 1, what, why) || !atLeast(message, 3, what, why)) return false;
    // Starting from a fresh message keeps fields this command does not carry from holding values
    // of an earlier decode.
    out = ofOneWireMessage();
    out.command = message[1];
    out.pin = message[2];
    // Commands are combinations of flags, so they are recognised by a test of their own before the
    // switch compares single values.
    if (isOneWireCommand(out.command)) return decodeCommand(message, out, why);
    switch (out.command) {
    case ONEWIRE_CONFIG_REQUEST:
        if (!exactly(message, 4, "OneWire config", why)) return false;
        out.parasitePower = message[3] != 0;
        return true;
    case ONEWIRE_SEARCH_REQUEST:
    case ONEWIRE_SEARCH_ALARMS_REQUEST: return exactly(message, 3, "OneWire search", why);
    case ONEWIRE_SEARCH_REPLY:
    case ONEWIRE_SEARCH_ALARMS_REPLY: {
        ofDataBytes bytes;
        if (!packedBytes(message, "OneWire search reply", bytes, why)) return false;
        // A reply without any bytes passes and leaves the list of ROMs empty; 12 bytes are
        // refused, as they would be one and a half ROMs.
        if (bytes.size() % 8 != 0) {
            why = "the OneWire search reply carries " + std::to_string(bytes.size()) +
                  " bytes, which are no whole 8-byte ROMs";
            return false;
        }
        for (std::size_t i = 0; i < bytes.size(); i += 8) {
            ofOneWireRom rom{};
            for (std::size_t j = 0; j < 8; ++j) rom[j] = bytes[i + j];
            out.roms.push_back(rom);
        }
        return true;
    }
    case ONEWIRE_READ_REPLY: {
        ofDataBytes bytes;
        if (!packedBytes(message, "OneWire read reply", bytes, why)) return false;
        // The correlation id takes the first two bytes. A reply of exactly two is valid and has no
        // data.
        if (bytes.size() < 2) {
            why = "the OneWire read reply is cut short: it has no correlation id";
            return false;
        }
        out.correlationId = int(littleEndian(bytes, 0, 2));
        out.data.assign(bytes.begin() + 2, bytes.end());
        return true;
    }
    default: break;
    }
    why = "the OneWire message's command " + std::to_string(out.command) + " is none the firmware knows";
    return false;
}

// This is the counterpart of decodeOneWireMessage and checks nothing: command and pin are cut to
// their lowest 7 bits, so a pin of 130 would go out as 2. A command with no case below goes out as
// the three leading bytes alone, which is all a search request needs.
ofDataBytes encodeOneWireMessage(const ofOneWireMessage& m) {
    ofDataBytes out = {static_cast<unsigned char>(ONEWIRE_DATA), ofGroup7(std::uint32_t(m.command), 0),
                       ofGroup7(std::uint32_t(m.pin), 0)};
    ofDataBytes bytes;
    if (isOneWireCommand(m.command)) {
        // The order of these fields must stay the same as in decodeCommand, since the receiver
        // finds them by position only.
        if (m.command & ONEWIRE_SELECT) bytes.insert(bytes.end(), m.rom.begin(), m.rom.end());
        if (m.command & ONEWIRE_READ) {
            appendLittleEndian(bytes, std::uint32_t(m.readCount), 2);
            appendLittleEndian(bytes, std::uint32_t(m.correlationId), 2);
        }
        if (m.command & ONEWIRE_DELAY) appendLittleEndian(bytes, m.delayMs, 4);
        if (m.command & ONEWIRE_WRITE) bytes.insert(bytes.end(), m.data.begin(), m.data.end());
        ofAppendPacked(out, bytes);
        return out;
    }
    switch (m.command) {
    case ONEWIRE_CONFIG_REQUEST: out.push_back(m.parasitePower ? 1 : 0); break;
    case ONEWIRE_SEARCH_REPLY:
    case ONEWIRE_SEARCH_ALARMS_REPLY:
        for (const ofOneWireRom& rom : m.roms) bytes.insert(bytes.end(), rom.begin(), rom.end());
        ofAppendPacked(out, bytes);
        break;
    case ONEWIRE_READ_REPLY:
        appendLittleEndian(bytes, std::uint32_t(m.correlationId), 2);
        bytes.insert(bytes.end(), m.data.begin(), m.data.end());
        ofAppendPacked(out, bytes);
        break;
    default: break;
    }
    return out;
}

// Works through each byte from its lowest bit up; the single byte 0x01 gives 0x5E. Running it over
// bytes followed by their own CRC gives 0, so a ROM can be checked by passing all eight bytes.
unsigned char ofOneWireCrc8(const unsigned char* bytes, std::size_t count) {
    unsigned char crc = 0;
    for (std::size_t i = 0; i < count; ++i) {
        unsigned char b = bytes[i];
        for (int bit = 0; bit < 8; ++bit) {
            // Decided before the shift, which throws away the bit being compared.
            const bool mix = ((crc ^ b) & 0x01) != 0;
            crc >>= 1;
            if (mix) crc ^= 0x8C;
            b >>= 1;
        }
    }
    return crc;
}

std::string ofOneWireRomText(const ofOneWireRom& rom) {
    std::string out;
    // Room for two hex digits and the terminating zero; a ROM becomes 16 digits without
    // separators, in the order of its bytes.
    char buf[4];
    for (unsigned char b : rom) {
        std::snprintf(buf, sizeof buf, "%02x", b);
        out += buf;
    }
    return out;
}

// Takes exactly the 16 digits ofOneWireRomText writes, in either case and without separators. When
// a digit is bad, the bytes before it are already in `rom`, so its content counts only after a
// return of true.
bool ofParseOneWireRom(const std::string& text, ofOneWireRom& rom) {
    if (text.size() != 16) return false;
    const auto digit = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < 8; ++i) {
        const int hi = digit(text[2 * i]);
        const int lo = digit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        rom[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
    return true;
}

// The flags follow from what the transaction contains, so they cannot disagree with it: a read
// count or a delay of 0, or an empty write, leaves its flag out and with it the field. A reset
// with select and two bytes to write gives ONEWIRE_RESET | ONEWIRE_SELECT | ONEWIRE_WRITE.
int ofOneWireFlags(const ofOneWireTransaction& t) {
    return (t.reset ? ONEWIRE_RESET : 0) | (t.skip ? ONEWIRE_SKIP : 0) | (t.select ? ONEWIRE_SELECT : 0) |
           (t.readCount > 0 ? ONEWIRE_READ : 0) | (t.delayMs > 0 ? ONEWIRE_DELAY : 0) |
           (!t.write.empty() ? ONEWIRE_WRITE : 0);
}
