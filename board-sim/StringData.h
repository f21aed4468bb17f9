#pragma once
// The text message the simulated board sends, as the firmware does: F0 71,
// each character as a pair (low 7 bits, then its top bit), F7. The board's
// own texts ("Max servos attached", the I2C ones) are plain ASCII, so every
// second byte of a pair is 00.

#include <cstdint>
#include <string>
#include <vector>

#include <firmata-client/firmataProtocol.h>
#include <firmata-client/ofSevenBit.h>

inline void appendStringData(std::vector<uint8_t>& out, const std::string& text) {
    out.push_back(uint8_t(START_SYSEX));
    out.push_back(uint8_t(STRING_DATA));
    ofAppendPairs(out, text);
    out.push_back(uint8_t(END_SYSEX));
}
