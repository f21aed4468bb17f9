#pragma once
// hexText: bytes as the tests show them, "F4 0D 01" (as the simulator's
// trace prints them too).

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

inline std::string hexText(const std::vector<uint8_t>& bytes) {
    std::string s;
    char b[4];
    for (uint8_t v : bytes) {
        std::snprintf(b, sizeof b, "%02X ", v);
        s += b;
    }
    if (!s.empty()) s.pop_back();
    return s;
}
