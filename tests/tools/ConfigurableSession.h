#pragma once
// A session with firmata-board-sim playing the configurable firmware
// (--firmware configurable), for the tests of its features: the simulator
// with a host connected that has read the announcement, and what the board
// answers to a message, the boot text (which comes about 2 s after the start,
// in the middle of anything) left out.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "SimHarness.h"

namespace configurable_test {
using Bytes = std::vector<uint8_t>;

inline Bytes textMessage(const std::string& s) {
    Bytes out = {0xF0, 0x71};
    for (char c : s) out.insert(out.end(), {uint8_t(c), 0x00});
    out.push_back(0xF7);
    return out;
}

inline const Bytes kBootText = textMessage("Booting device. Stand by...");

// `bytes` without the boot text, which comes about 2 s after the start in
// the middle of whatever else is on the line.
inline Bytes withoutBootText(Bytes bytes) {
    auto at = std::search(bytes.begin(), bytes.end(), kBootText.begin(), kBootText.end());
    if (at != bytes.end()) bytes.erase(at, at + long(kBootText.size()));
    return bytes;
}

inline Bytes firmwareReport() {
    Bytes out = {0xF0, 0x79, 0x03, 0x04};
    for (char c : std::string("ConfigurableFirmata")) out.insert(out.end(), {uint8_t(c), 0x00});
    out.push_back(0xF7);
    return out;
}

inline std::vector<std::string> withFirmware(std::vector<std::string> args) {
    args.insert(args.begin(), {"--firmware", "configurable"});
    return args;
}

// A simulator playing the configurable firmware, with a host connected that
// has read the announcement.
struct Session {
    explicit Session(std::vector<std::string> args = {}) : sim(withFirmware(args)), host(sim.slavePath()) {
        EXPECT_EQ(host.receive(3, 5000), (Bytes{0xF9, 0x02, 0x08}));
        EXPECT_EQ(host.receive(firmwareReport().size(), 5000), firmwareReport());
    }
    // Sends `bytes`; everything the board answers to them (the boot text
    // left out).
    Bytes ask(const Bytes& bytes) {
        host.send(bytes);
        return withoutBootText(host.receiveUpToVersion(5000, 0x08).value_or(Bytes{0xEE}));
    }
    SimProcess sim;
    HostLine host;
};

}  // namespace configurable_test
