/*
 * Generates Firmata input from plain counters, so a given size yields the same bytes on every run.
 * The builders append complete messages until the size is reached, so the result may run past it,
 * and a size of 0 gives an empty stream. The reserved slack covers that overrun and avoids a
 * reallocation.
 */
#include "Traffic.h"

#include <firmata-client/firmataProtocol.h>
#include <firmata-client/ofSevenBit.h>

namespace bench {
namespace {

void put14(std::vector<std::uint8_t>& out, int value) { ofAppendGroups(out, std::uint32_t(value), 2); }

void putText(std::vector<std::uint8_t>& out, const char* text) {
    out.push_back(START_SYSEX);
    out.push_back(STRING_DATA);
    ofAppendPairs(out, std::string(text));
    out.push_back(END_SYSEX);
}

}  // namespace

std::vector<std::uint8_t> realisticTraffic(std::size_t size) {
    std::vector<std::uint8_t> out;
    // The fullest round, such as round 0, adds 24 + 3 + 11 + 6 = 44 bytes, so 64 spare bytes
    // suffice.
    out.reserve(size + 64);
    for (int round = 0; out.size() < size; ++round) {
        for (int input = 0; input < 8; ++input) {
            out.push_back(std::uint8_t(ANALOG_MESSAGE | input));
            // Input 0 climbs by 1 per round and input 7 by 8: in round 200 input 7 sends 1600 %
            // 1024 = 576.
            put14(out, (round * (input + 1)) % 1024);
        }
        if (round % 10 == 0) {
            out.push_back(std::uint8_t(DIGITAL_MESSAGE | 1));
            put14(out, (round / 10) & 1);
        }
        if (round % 100 == 0) putText(out, "tick");
        if (round % 250 == 0) {
            for (std::uint8_t b : {START_SYSEX, 0x6A, 0x01, 0x02, 0x03, END_SYSEX}) out.push_back(b);
        }
    }
    return out;
}

std::vector<std::uint8_t> portReportFlood(std::size_t size) {
    std::vector<std::uint8_t> out;
    out.reserve(size + 3);
    for (int i = 0; out.size() < size; ++i) {
        out.push_back(std::uint8_t(DIGITAL_MESSAGE | 1));
        put14(out, i % 2 ? 0xFF : 0x00);
    }
    return out;
}

std::vector<std::uint8_t> longSysEx(std::size_t size, std::size_t payload) {
    std::vector<std::uint8_t> out;
    out.reserve(size + payload + 3);
    while (out.size() < size) {
        out.push_back(START_SYSEX);
        out.push_back(0x6A);
        // The command counts towards payload: 4 gives 0x6A, 0, 1, 2. Writing i + 1 < payload keeps
        // a payload of 0 from wrapping, and the mask keeps data bytes below 0x80.
        for (std::size_t i = 0; i + 1 < payload; ++i) out.push_back(std::uint8_t(i & 0x7F));
        out.push_back(END_SYSEX);
    }
    return out;
}

std::vector<std::uint8_t> strayStatusBytes(std::size_t size) {
    std::vector<std::uint8_t> stray;
    for (int b = 0x80; b <= 0xFF; ++b) {
        const int command = b & 0xF0;
        const bool starts = command == DIGITAL_MESSAGE || command == ANALOG_MESSAGE || b == REPORT_VERSION ||
                            b == START_SYSEX;
        // One pass collects 16 + 64 + 14 = 94 bytes.
        if (!starts) stray.push_back(std::uint8_t(b));
    }
    std::vector<std::uint8_t> out;
    out.reserve(size + stray.size());
    while (out.size() < size) out.insert(out.end(), stray.begin(), stray.end());
    return out;
}

}  // namespace bench
