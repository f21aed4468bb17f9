// firmata-board-sim --firmware configurable answering as the configurable
// firmware does, byte for byte: its start and identity, the capability
// reply of its 2560 build pin for pin, DS18B20 sensors on a OneWire pin
// (search, conversion time, scratchpad and its CRC, a temperature changed
// from outside), a DHT22, the system variables, and sensors changed
// through the --control pipe.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <firmata-client/ofSevenBit.h>

#include "ConfigurableSession.h"
#include "RunProgram.h"
#include "SimHarness.h"
#include "TempFile.h"

using namespace configurable_test;

namespace {
// The pins listing each mode, with its resolution, as the notes' table gives
// them for the 2560 build: mode -> (pin -> resolution).
std::map<int, std::map<int, int>> expectedModes() {
    std::map<int, std::map<int, int>> modes;
    const auto range = [](int from, int to) {
        std::vector<int> pins;
        for (int p = from; p <= to; ++p) pins.push_back(p);
        return pins;
    };
    const auto join = [](std::vector<int> a, const std::vector<int>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<int> interrupt = {2, 3, 18, 19, 20, 21};
    const struct {
        int mode;
        std::vector<int> pins;
        int resolution;
    } table[] = {
        {0x00, range(2, 69), 1},                         // INPUT
        {0x01, range(2, 69), 1},                         // OUTPUT
        {0x02, range(54, 69), 10},                       // ANALOG
        {0x03, join(range(2, 13), range(44, 46)), 8},    // PWM
        {0x04, range(2, 49), 14},                        // SERVO
        {0x06, {20, 21}, 1},                             // I2C
        {0x07, range(2, 69), 1},                         // ONEWIRE
        {0x08, range(2, 69), 21},                        // STEPPER
        {0x09, interrupt, 28},                           // ENCODER
        {0x0B, range(2, 69), 1},                         // PULLUP
        {0x0C, range(50, 53), 1},                        // SPI
        {0x0F, range(2, 69), 64},                        // DHT
        {0x10, interrupt, 0},                            // FREQUENCY
    };
    for (const auto& row : table)
        for (int pin : row.pins) modes[row.mode][pin] = row.resolution;
    // SERIAL: the resolution is the pin's role, pin 14 = TX3 (7) ... pin 19 = RX1 (2).
    const std::map<int, int> roles = {{14, 7}, {15, 6}, {16, 5}, {17, 4}, {18, 3}, {19, 2}};
    modes[0x0A] = roles;
    return modes;
}

// The scratchpad a DS18B20 holds with its temperature in 1/16 °C at 12 bits
// and the default alarm bytes, its CRC-8 given (worked out by hand from the
// CRC's definition, not by the simulator's code).
Bytes scratchpad(uint8_t lsb, uint8_t msb, uint8_t crc) { return {lsb, msb, 0x4B, 0x46, 0x7F, 0xFF, 0x0C, 0x10, crc}; }

// 8-bit bytes packed into data bytes, as the OneWire messages carry them.
Bytes packed(const Bytes& bytes) {
    Bytes out;
    ofAppendPacked(out, bytes);
    return out;
}

Bytes oneWireCommand(int flags, int pin, const Bytes& payload) {
    Bytes out = {0xF0, 0x73, uint8_t(flags), uint8_t(pin)};
    const Bytes p = packed(payload);
    out.insert(out.end(), p.begin(), p.end());
    out.push_back(0xF7);
    return out;
}

// Reset + skip + write BE + read 9 with correlation id 0x1234 (the notes'
// example), and its reply for a scratchpad.
const Bytes kReadScratchpad = {0xF0, 0x73, 0x2B, 0x0A, 0x09, 0x00, 0x50, 0x11, 0x61, 0x17, 0xF7};
const Bytes kConvert = {0xF0, 0x73, 0x23, 0x0A, 0x44, 0x00, 0xF7};
Bytes scratchpadReply(int pin, const Bytes& pad) {
    Bytes payload = {0x34, 0x12};
    payload.insert(payload.end(), pad.begin(), pad.end());
    Bytes out = {0xF0, 0x73, 0x43, uint8_t(pin)};
    const Bytes p = packed(payload);
    out.insert(out.end(), p.begin(), p.end());
    out.push_back(0xF7);
    return out;
}
}  // namespace

TEST(BoardSimConfigurable, StartsAsTheConfigurableFirmwareAndSendsTheBootTextAbout2sLater) {
    const auto start = SteadyClock::now();
    Session s;
    // The boot text is the next thing it sends on its own.
    const Bytes boot = s.host.receive(kBootText.size(), 4000);
    const double ms = msBetween(start, SteadyClock::now());
    EXPECT_EQ(boot, kBootText);
    EXPECT_GT(ms, 1700);
    EXPECT_LT(ms, 3500);
    // Once only; the queries answer as the announcement did.
    EXPECT_EQ(s.ask({0xF0, 0x79, 0xF7}), firmwareReport());
    EXPECT_EQ(s.host.receiveFor(300), Bytes{});
}

TEST(BoardSimConfigurable, CapabilityReplyIsThe2560BuildPinForPin) {
    Session s;
    const Bytes reply = s.ask({0xF0, 0x6B, 0xF7});
    ASSERT_GE(reply.size(), 3u);
    EXPECT_EQ(reply[0], 0xF0);
    EXPECT_EQ(reply[1], 0x6C);
    EXPECT_EQ(reply.back(), 0xF7);
    // Each pin: mode/resolution pairs, then 7F.
    std::vector<std::vector<std::pair<int, int>>> pins(1);
    for (size_t i = 2; i + 1 < reply.size();) {
        if (reply[i] == 0x7F) {
            pins.emplace_back();
            ++i;
            continue;
        }
        ASSERT_LT(i + 2, reply.size());
        pins.back().push_back({reply[i], reply[i + 1]});
        i += 2;
    }
    pins.pop_back();  // after the last 7F
    ASSERT_EQ(pins.size(), 70u);
    EXPECT_TRUE(pins[0].empty());
    EXPECT_TRUE(pins[1].empty());

    std::map<int, std::map<int, int>> listed;
    for (int pin = 0; pin < 70; ++pin) {
        std::set<int> seen;
        for (auto [mode, resolution] : pins[size_t(pin)]) {
            EXPECT_TRUE(seen.insert(mode).second) << "pin " << pin << " lists mode " << mode << " twice";
            listed[mode][pin] = resolution;
        }
    }
    const auto expected = expectedModes();
    for (const auto& [mode, byPin] : expected) EXPECT_EQ(listed[mode], byPin) << "mode " << mode;
    for (const auto& [mode, byPin] : listed) EXPECT_TRUE(expected.count(mode)) << "mode " << mode << " is not on the build";

    // Spot checks straight from the table.
    const std::vector<std::pair<int, int>> pin19 = {{0, 1}, {1, 1}, {4, 14}, {7, 1}, {8, 21}, {9, 28},
                                                    {10, 2}, {11, 1}, {15, 64}, {16, 0}};
    EXPECT_EQ(pins[19], pin19);
    const std::vector<std::pair<int, int>> pin54 = {{0, 1}, {1, 1}, {2, 10}, {7, 1}, {8, 21}, {11, 1}, {15, 64}};
    EXPECT_EQ(pins[54], pin54);
}

TEST(BoardSimConfigurable, OneWireSearchFindsTheRomsInSearchOrderAndAlarmSearchOnlyTheAlarmed) {
    // The notes' ROM and a second one on the same pin: they differ first in
    // bit 0 of byte 6 (03 and 02), where the search takes 0 first.
    Session s({"--onewire", "10:28ff4c6e741603d0:21.5", "--onewire", "10:28ff4c6e7416028e:95", "--onewire", "11"});
    // Not configured: ignored, nothing answered.
    EXPECT_EQ(s.ask({0xF0, 0x73, 0x40, 0x0A, 0xF7}), Bytes{});
    EXPECT_FALSE(s.sim.waitLine("onewire 10 ignored: pin 10 is in mode OUTPUT, not configured for OneWire").empty());
    EXPECT_EQ(s.ask({0xF0, 0x73, 0x41, 0x0A, 0x00, 0xF7}), Bytes{});
    EXPECT_EQ(s.ask({0xF0, 0x6D, 0x0A, 0xF7}), (Bytes{0xF0, 0x6E, 0x0A, 0x07, 0x00, 0xF7}));

    Bytes both = {0xF0, 0x73, 0x42, 0x0A};
    const Bytes roms = packed({0x28, 0xFF, 0x4C, 0x6E, 0x74, 0x16, 0x02, 0x8E, 0x28, 0xFF, 0x4C, 0x6E, 0x74, 0x16, 0x03, 0xD0});
    both.insert(both.end(), roms.begin(), roms.end());
    both.push_back(0xF7);
    EXPECT_EQ(s.ask({0xF0, 0x73, 0x40, 0x0A, 0xF7}), both);

    // No conversion yet: no alarm.
    EXPECT_EQ(s.ask({0xF0, 0x73, 0x44, 0x0A, 0xF7}), (Bytes{0xF0, 0x73, 0x45, 0x0A, 0xF7}));
    // TH 90, TL 10 on both (skip + write 4E 5A 0A 7F), then convert: the
    // sensor at 95 °C is at or above TH, the one at 21.5 between.
    s.ask(oneWireCommand(0x23, 10, {0x4E, 0x5A, 0x0A, 0x7F}));
    s.ask(kConvert);
    s.host.receiveFor(800);
    Bytes hot = {0xF0, 0x73, 0x45, 0x0A};
    const Bytes hotRom = packed({0x28, 0xFF, 0x4C, 0x6E, 0x74, 0x16, 0x02, 0x8E});
    hot.insert(hot.end(), hotRom.begin(), hotRom.end());
    hot.push_back(0xF7);
    EXPECT_EQ(s.ask({0xF0, 0x73, 0x44, 0x0A, 0xF7}), hot);

    // A sensor without a ROM given gets the default one counted up: pin
    // 11's is the third sensor given, serial 05 (the first would be 03).
    s.ask({0xF0, 0x73, 0x41, 0x0B, 0x00, 0xF7});
    Bytes third = {0xF0, 0x73, 0x42, 0x0B};
    const Bytes thirdRom = packed({0x28, 0xFF, 0x4C, 0x6E, 0x74, 0x16, 0x05, 0x0D});
    third.insert(third.end(), thirdRom.begin(), thirdRom.end());
    third.push_back(0xF7);
    EXPECT_EQ(s.ask({0xF0, 0x73, 0x40, 0x0B, 0xF7}), third);
}

TEST(BoardSimConfigurable, OneWireSearchReplyIsTheNotesExample) {
    Session s({"--onewire", "10"});
    s.ask({0xF0, 0x73, 0x41, 0x0A, 0x00, 0xF7});
    EXPECT_EQ(s.ask({0xF0, 0x73, 0x40, 0x0A, 0xF7}),
              (Bytes{0xF0, 0x73, 0x42, 0x0A, 0x28, 0x7E, 0x33, 0x72, 0x46, 0x4E, 0x45, 0x01, 0x50, 0x01, 0xF7}));
    // Nothing on pin 12: an empty list.
    s.ask({0xF0, 0x73, 0x41, 0x0C, 0x00, 0xF7});
    EXPECT_EQ(s.ask({0xF0, 0x73, 0x40, 0x0C, 0xF7}), (Bytes{0xF0, 0x73, 0x42, 0x0C, 0xF7}));
}

// The DS18B20 reading as a client does it: before any conversion the
// scratchpad holds 85 °C; a conversion takes 750 ms at 12 bits, reading 0
// while it runs; then 21.5 °C; a temperature set by a script step from
// outside shows after the next conversion.
TEST(BoardSimConfigurable, Ds18b20ConvertsIn750msAndReadsItsScratchpadWithItsCrc) {
    TempFile script("1500 onewire 10 30.25\n");
    Session s({"--onewire", "10:28ff4c6e741603d0:21.5", "--live-script", script.path});
    s.ask({0xF0, 0x73, 0x41, 0x0A, 0x00, 0xF7});
    EXPECT_EQ(s.ask(kReadScratchpad), scratchpadReply(10, scratchpad(0x50, 0x05, 0x1C)));

    const auto converted = SteadyClock::now();
    EXPECT_EQ(s.ask(kConvert), Bytes{});
    EXPECT_FALSE(s.sim.waitLine("onewire 10: reset, skip, write 44 (28ff4c6e741603d0 converts: 750 ms)").empty());
    // A read slot during the conversion: 00 (still converting).
    const Bytes readOne = oneWireCommand(0x08, 10, {0x01, 0x00, 0x01, 0x00});
    const Bytes busy = {0xF0, 0x73, 0x43, 0x0A};
    Bytes busyReply = busy;
    const Bytes busyData = packed({0x01, 0x00, 0x00});
    busyReply.insert(busyReply.end(), busyData.begin(), busyData.end());
    busyReply.push_back(0xF7);
    EXPECT_EQ(s.ask(readOne), busyReply);
    // Until 750 ms are up the old value stays.
    EXPECT_EQ(s.ask(kReadScratchpad), scratchpadReply(10, scratchpad(0x50, 0x05, 0x1C)));
    const double left = 760 - msBetween(converted, SteadyClock::now());
    if (left > 0) s.host.receiveFor(int(left));
    EXPECT_EQ(s.ask(kReadScratchpad), scratchpadReply(10, scratchpad(0x58, 0x01, 0xC2)));

    // The script warms it to 30.25 °C at 1.5 s; the next conversion takes it.
    EXPECT_FALSE(s.sim.waitLine("script: DS18B20 on pin 10 at 30.25 °C", 4000).empty());
    EXPECT_EQ(s.ask(kReadScratchpad), scratchpadReply(10, scratchpad(0x58, 0x01, 0xC2)));
    s.ask(kConvert);
    s.host.receiveFor(800);
    EXPECT_EQ(s.ask(kReadScratchpad), scratchpadReply(10, scratchpad(0xE4, 0x01, 0x93)));
}

TEST(BoardSimConfigurable, OneWireSelectAddressesOneSensorAndSkipMakesTwoAnswerAtOnce) {
    Session s({"--onewire", "10:28ff4c6e741603d0:21.5", "--onewire", "10:28ff4c6e7416028e:-10"});
    s.ask({0xF0, 0x73, 0x41, 0x0A, 0x00, 0xF7});
    s.ask(kConvert);  // both convert (skip)
    s.host.receiveFor(800);
    // Reset + select + write BE + read 9, id 0x1234.
    Bytes select = {0x28, 0xFF, 0x4C, 0x6E, 0x74, 0x16, 0x02, 0x8E, 0x09, 0x00, 0x34, 0x12, 0xBE};
    // -10 °C = -160/16 = 0xFF60.
    EXPECT_EQ(s.ask(oneWireCommand(0x2D, 10, select)), scratchpadReply(10, scratchpad(0x60, 0xFF, 0x2F)));
    // A ROM nobody has: nobody answers, the bus reads FF.
    select[7] = 0x66;
    EXPECT_EQ(s.ask(oneWireCommand(0x2D, 10, select)),
              scratchpadReply(10, Bytes(9, 0xFF)));
    // Skip with two sensors: both drive the bus, the bytes come out ANDed.
    Bytes anded;
    const Bytes a = scratchpad(0x58, 0x01, 0xC2), b = scratchpad(0x60, 0xFF, 0x2F);
    for (size_t i = 0; i < a.size(); ++i) anded.push_back(a[i] & b[i]);
    EXPECT_EQ(s.ask(kReadScratchpad), scratchpadReply(10, anded));
}

TEST(BoardSimConfigurable, OneWireDelayDoesNothingAndShortCommandsAreIgnored) {
    Session s({"--onewire", "10"});
    s.ask({0xF0, 0x73, 0x41, 0x0A, 0x01, 0xF7});
    EXPECT_FALSE(s.sim.waitLine("onewire 10 config, mode ONEWIRE, parasite power").empty());
    // reset + delay 1000 ms: nothing waits, nothing is answered.
    const auto before = SteadyClock::now();
    EXPECT_EQ(s.ask(oneWireCommand(0x11, 10, {0xE8, 0x03, 0x00, 0x00})), Bytes{});
    EXPECT_LT(msBetween(before, SteadyClock::now()), 500);
    EXPECT_FALSE(s.sim.waitLine("delay 1000 ms (does nothing outside a scheduler task)").empty());
    // A read without its count and id, a select without its ROM.
    EXPECT_EQ(s.ask(oneWireCommand(0x08, 10, {0x09})), Bytes{});
    EXPECT_FALSE(s.sim.waitLine("ignored: read without its count and correlation id").empty());
    EXPECT_EQ(s.ask(oneWireCommand(0x04, 10, {0x28, 0xFF})), Bytes{});
    EXPECT_FALSE(s.sim.waitLine("ignored: select without a whole ROM").empty());
    // A pin without ONEWIRE.
    EXPECT_EQ(s.ask({0xF0, 0x73, 0x41, 0x01, 0x00, 0xF7}), Bytes{});
    EXPECT_FALSE(s.sim.waitLine("onewire 1 ignored: pin 1 has no ONEWIRE mode").empty());
}

// The DHT replies: tenths, humidity cut to whole percent, a negative
// temperature as 14-bit two's complement, 0 and 0 for a failed reading.
TEST(BoardSimConfigurable, DhtAnswersEachRequestAsTheFirmwareDoes) {
    TempFile script("300 dht 7 -5.0 99.9\n");
    Session s({"--dht", "7:23.4:45.6", "--live-script", script.path});
    struct Case {
        Bytes request;
        Bytes reply;
        std::string line;
    };
    const std::vector<Case> cases = {
        {{0xF0, 0x74, 0x02, 0x07, 0xF7}, {0xF0, 0x74, 0x00, 0x07, 0x6A, 0x01, 0x42, 0x03, 0xF7}, "dht 7 read DHT22: 23.4 °C 45.0 % (the sensor's 45.6 % cut to whole percent)"},
        // No sensor on pin 8: the firmware's sensor moves there and fails.
        {{0xF0, 0x74, 0x02, 0x08, 0xF7}, {0xF0, 0x74, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0xF7},
         "dht 8 read DHT22: 0.0 °C 0.0 % (sensor moved from pin 7) failed: no sensor on the pin"},
        // A DHT11 reading of the DHT22 fails.
        {{0xF0, 0x74, 0x01, 0x07, 0xF7}, {0xF0, 0x74, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0xF7},
         "failed: the sensor is a DHT22"},
        // Pins 0 and 1 list no DHT.
        {{0xF0, 0x74, 0x02, 0x01, 0xF7}, {}, "dht 1 read DHT22 ignored: pin 1 has no DHT mode"},
        {{0xF0, 0x74, 0x03, 0x07, 0xF7}, {}, "dht 7 detach (sensor on pin 7 let go)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(s.ask(c.request), c.reply) << c.line;
        EXPECT_FALSE(s.sim.waitLine(c.line).empty()) << c.line;
    }
    // The pin took DHT mode; any SET_PIN_MODE drops the sensor.
    s.ask({0xF0, 0x74, 0x02, 0x07, 0xF7});
    EXPECT_EQ(s.ask({0xF0, 0x6D, 0x07, 0xF7}), (Bytes{0xF0, 0x6E, 0x07, 0x0F, 0x00, 0xF7}));
    s.ask({0xF4, 0x30, 0x01});
    EXPECT_FALSE(s.sim.waitLine("pin 48 mode OUTPUT (DHT sensor on pin 7 dropped").empty());
    // Changed from outside: -5.0 °C = -50 = 14-bit 0x3FCE, 99 % = 990.
    EXPECT_FALSE(s.sim.waitLine("script: DHT on pin 7 at -5.0 °C, 99.9 %", 3000).empty());
    EXPECT_EQ(s.ask({0xF0, 0x74, 0x02, 0x07, 0xF7}), (Bytes{0xF0, 0x74, 0x00, 0x07, 0x4E, 0x7F, 0x5E, 0x07, 0xF7}));
}

TEST(BoardSimConfigurable, SystemVariablesAnswerTheBuildsSizes) {
    Session s;
    const auto query = [](int id, int write = 0, int type = 1) {
        return Bytes{0xF0, 0x66, uint8_t(write), uint8_t(type), 0x00, uint8_t(id), 0x00, 0x00,
                     0x00, 0x00, 0x00, 0x00, 0x00, 0xF7};
    };
    const auto reply = [](int id, int status, int value) {
        Bytes out{0xF0, 0x66, 0x00, 0x01, uint8_t(status), uint8_t(id), 0x00, 0x00};
        ofAppendGroups(out, uint32_t(value), 5);
        out.push_back(0xF7);
        return out;
    };
    EXPECT_EQ(s.ask(query(0)), reply(0, 0, 1));
    EXPECT_EQ(s.ask(query(1)), reply(1, 0, 64));
    EXPECT_EQ(s.ask(query(2)), reply(2, 0, 64));
    EXPECT_EQ(s.ask(query(3)), reply(3, 4, 0));
    EXPECT_EQ(s.ask(query(1, 1)), reply(1, 4, 0));
}

TEST(BoardSimConfigurable, SensorOptionsNeedTheConfigurableFirmwareAndSaneValues) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{"--onewire", "10"}, "--onewire needs --firmware configurable"},
        {{"--dht", "7:20:40"}, "--dht needs --firmware configurable"},
        {{"--firmware", "configurable", "--board", "uno"}, "not with --board uno"},
        {{"--firmware", "configurable", "--onewire", "10:28ff4c6e741603d1"}, "has a wrong CRC (the last byte of 28ff4c6e741603d0)"},
        {{"--firmware", "configurable", "--onewire", "10:10ff4c6e741603d0"}, "is not a DS18B20's"},
        {{"--firmware", "configurable", "--onewire", "1"}, "bad value for --onewire: 1"},
        {{"--firmware", "configurable", "--dht", "7:20"}, "bad value for --dht: 7:20"},
        {{"--firmware", "other"}, "bad value for --firmware: other"},
    };
    for (const Case& c : cases) {
        const ProgramResult r = runProgram(BOARD_SIM_PROGRAM, c.args, 5000);
        EXPECT_EQ(r.exitStatus, 2) << c.error;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    }
}

// --control: a line written to the pipe changes a sensor at once; a line
// that is no step is printed as ignored.
TEST(BoardSimConfigurable, ControlPipeChangesASensorWhenALineComes) {
    TempFifo control;
    Session s({"--dht", "7:23.4:45.6", "--control", control.path});
    EXPECT_EQ(s.ask({0xF0, 0x74, 0x02, 0x07, 0xF7}), (Bytes{0xF0, 0x74, 0x00, 0x07, 0x6A, 0x01, 0x42, 0x03, 0xF7}));
    control.write("dht 7 30 60.5\nonewire x 1\n");
    EXPECT_FALSE(s.sim.waitLine("control: DHT on pin 7 at 30.0 °C, 60.5 %").empty());
    EXPECT_FALSE(s.sim.waitLine("control: ignored \"onewire x 1\": expected \"onewire PIN [ROM] CELSIUS\"").empty());
    // 300 = 2C 02, 600 = 58 04.
    EXPECT_EQ(s.ask({0xF0, 0x74, 0x02, 0x07, 0xF7}), (Bytes{0xF0, 0x74, 0x00, 0x07, 0x2C, 0x02, 0x58, 0x04, 0xF7}));
    // A second writer, later: the pipe did not end with the first.
    control.write("dht 7 -1.5 10\n");
    EXPECT_FALSE(s.sim.waitLine("control: DHT on pin 7 at -1.5 °C, 10.0 %").empty());
}

TEST(BoardSimConfigurable, ControlNeedsANamedPipe) {
    TempFile plain("dht 7 30 60\n");
    const ProgramResult r = runProgram(BOARD_SIM_PROGRAM, {"--control", plain.path}, 5000);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.err.find(plain.path + ": not a named pipe (make one with mkfifo)"), std::string::npos) << r.err;
}
