#pragma once
// The checks every feature message decoder makes first (ofBoardSerial.h,
// ofOneWire.h, ..., and the I2C messages, ofI2C.h): bytes that are no data bytes, and messages cut short.
// Each answers true when the message is fine, else false with `why` said.

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// No byte from `from` on is a status byte (another message cut into this one).
inline bool onlyDataBytes(const std::vector<unsigned char>& message, std::size_t from, const char* what,
                          std::string& why) {
    for (std::size_t i = from; i < message.size(); ++i) {
        if (message[i] < 0x80) continue;
        char buf[8];
        std::snprintf(buf, sizeof buf, "0x%02X", message[i]);
        why = std::string("the ") + what + " holds " + buf + " at offset " + std::to_string(i) +
              ", which is no data byte: another message cut into it";
        return false;
    }
    return true;
}

// The message holds at least `size` bytes (command byte included).
inline bool atLeast(const std::vector<unsigned char>& message, std::size_t size, const char* what, std::string& why) {
    if (message.size() >= size) return true;
    why = std::string("the ") + what + " is cut short: " + std::to_string(message.size()) + " bytes, fewer than its " +
          std::to_string(size);
    return false;
}

// The message holds exactly `size` bytes.
inline bool exactly(const std::vector<unsigned char>& message, std::size_t size, const char* what, std::string& why) {
    if (!atLeast(message, size, what, why)) return false;
    if (message.size() == size) return true;
    why = std::string("the ") + what + " has " + std::to_string(message.size()) + " bytes, not its " +
          std::to_string(size);
    return false;
}
