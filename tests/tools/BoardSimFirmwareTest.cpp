// firmata-board-sim answering as the standard firmware does: PWM and servo
// values on any pin through the extended analog message, servo config with
// its pulse range, the servo count, the sampling interval and what it does
// to the analog stream, and the old servo sysex, which that firmware drops.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SimHarness.h"

namespace {
using Bytes = std::vector<uint8_t>;

// A simulator with a host connected that has read the announcement (the
// version, then the firmware report up to its F7).
struct Session {
    explicit Session(std::vector<std::string> args) : sim(args), host(sim.slavePath()) { takeAnnouncement(host); }
    static void takeAnnouncement(const HostLine& host) {
        const Bytes version = host.receive(3, 5000);
        EXPECT_EQ(version, (Bytes{0xF9, 0x02, 0x05}));
        for (Bytes b = host.receive(1, 5000); !b.empty() && b[0] != 0xF7;) b = host.receive(1, 5000);
    }
    SimProcess sim;
    HostLine host;
};

Bytes pinStateQuery(int pin) { return {0xF0, 0x6D, uint8_t(pin), 0xF7}; }

// The analog readings (E0|input lo hi) in `bytes`, from one input.
size_t readingsOf(const Bytes& bytes, int input) {
    size_t n = 0;
    for (size_t i = 0; i + 2 < bytes.size(); ++i)
        if (bytes[i] == (0xE0 | input)) {
            ++n;
            i += 2;
        }
    return n;
}

size_t linesWith(const std::vector<std::string>& lines, const std::string& text) {
    return size_t(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}
}  // namespace

// Each message in turn: the line the simulator prints for it and, where a
// pin is named, that pin's state reply afterwards (the board's own view of
// what it took). In order: later rows rely on the modes set by earlier ones.
TEST(BoardSimFirmware, WritesAnyPinByExtendedAnalogAndDropsTheOldServoSysex) {
    struct Case {
        Bytes bytes;
        std::string line;
        int pin = -1;     // the pin whose state reply follows; -1: none
        Bytes state = {};
    };
    const std::vector<Case> cases = {
        {{0xF4, 0x2C, 0x03}, "] pin 44 mode PWM"},
        {{0xF0, 0x6F, 0x2C, 0x48, 0x01, 0xF7}, "] pwm 44 = 200", 44, {0xF0, 0x6E, 0x2C, 0x03, 0x48, 0x01, 0xF7}},
        {{0xF4, 0x14, 0x04}, "] pin 20 mode SERVO", 20, {0xF0, 0x6E, 0x14, 0x04, 0x00, 0xF7}},
        // One value group is enough; 30 degrees on the default range.
        {{0xF0, 0x6F, 0x14, 0x1E, 0xF7}, "] servo 20 = 30 (853 us)", 20, {0xF0, 0x6E, 0x14, 0x04, 0x1E, 0xF7}},
        // The old servo sysex changes nothing: the value, the mode stay.
        {{0xF0, 0x02, 0x14, 0x0A, 0x00, 0xF7}, "] sysex 0x02 14 0A 00 ignored: unknown command (the old servo write",
         20, {0xF0, 0x6E, 0x14, 0x04, 0x1E, 0xF7}},
        {{0xF0, 0x01, 0x14, 0xF7}, "] sysex 0x01 14 ignored: unknown command (the old servo detach", 20,
         {0xF0, 0x6E, 0x14, 0x04, 0x1E, 0xF7}},
        {{0xF0, 0x00, 0x16, 0x20, 0x04, 0x60, 0x12, 0xF7}, "] sysex 0x00 16 20 04 60 12 ignored", 22,
         {0xF0, 0x6E, 0x16, 0x01, 0x00, 0xF7}},
        // The analog message names pins 0..15: E4 is pin 4, never pin 20.
        {{0xE4, 0x25, 0x00}, "] pwm 4 = 37 ignored: pin 4 is in mode OUTPUT", 20, {0xF0, 0x6E, 0x14, 0x04, 0x1E, 0xF7}},
        {{0xF0, 0x70, 0x15, 0x68, 0x07, 0x50, 0x0F, 0xF7}, "] servo 21 config 1000..2000 us, mode SERVO", 21,
         {0xF0, 0x6E, 0x15, 0x04, 0x00, 0xF7}},
        {{0xF0, 0x6F, 0x15, 0x34, 0x01, 0xF7}, "] servo 21 = 180 (2000 us)", 21, {0xF0, 0x6E, 0x15, 0x04, 0x34, 0x01, 0xF7}},
        // From 544 on a servo value is a pulse width, held to the range.
        {{0xF0, 0x6F, 0x15, 0x5C, 0x0B, 0xF7}, "] servo 21 = 1500 (1500 us)"},
        {{0xF0, 0x6F, 0x15, 0x40, 0x1F, 0xF7}, "] servo 21 = 4032 (2000 us)"},
        // Zero on either end: the default range. A range the servo library
        // cannot hold wraps as it does there.
        {{0xF0, 0x70, 0x16, 0x00, 0x00, 0x7F, 0x7F, 0xF7},
         "] servo 22 config 0..16383 us, mode SERVO (the servo library keeps it as 544..2400 us)"},
        {{0xF0, 0x70, 0x16, 0x64, 0x00, 0x08, 0x27, 0xF7},
         "] servo 22 config 100..5000 us, mode SERVO (the servo library keeps it as 100..1928 us)"},
        {{0xF0, 0x6F, 0x30, 0x05, 0xF7}, "] pwm 48 = 5 ignored: pin 48 is in mode OUTPUT"},
        {{0xF0, 0x6F, 0x50, 0x05, 0xF7}, "] pwm 80 = 5 ignored: no such pin"},
        {{0xF0, 0x6F, 0x14, 0xF7}, "] extended analog ignored: needs a pin and a value"},
        {{0xF0, 0x70, 0x01, 0x20, 0x04, 0x60, 0x12, 0xF7}, "] servo 1 config 544..2400 us ignored: pin 1 has no SERVO mode"},
        {{0xF0, 0x70, 0x15, 0x20, 0xF7}, "] servo config ignored: needs a pin and two pulse widths"},
        {{0xF0, 0x7A, 0x64, 0x00, 0xF7}, "] sampling interval 100 ms"},
        {{0xF0, 0x7A, 0x00, 0x00, 0xF7}, "] sampling interval 1 ms (asked for 0)"},
        {{0xF0, 0x7A, 0x05, 0xF7}, "] sampling interval ignored: needs two bytes"},
        // A new mode clears the pin's state.
        {{0xF4, 0x2C, 0x01}, "] pin 44 mode OUTPUT", 44, {0xF0, 0x6E, 0x2C, 0x01, 0x00, 0xF7}},
    };
    Session s({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        s.host.send(c.bytes);
        const std::string line = s.sim.waitLine(c.line);
        EXPECT_NE(line.find(c.line), std::string::npos) << "last line: " << s.sim.lines().back();
        if (c.pin < 0) continue;
        s.host.send(pinStateQuery(c.pin));
        EXPECT_EQ(s.host.receive(c.state.size(), 5000), c.state);
    }
    EXPECT_EQ(s.host.receiveUpToVersion(), Bytes{}) << "nothing else was answered";
}

// With --legacy-servo the old servo sysex moves the pin as it used to.
TEST(BoardSimFirmware, LegacyServoTakesTheOldServoSysex) {
    Session s({"--legacy-servo"});
    s.host.send({0xF0, 0x00, 0x14, 0x20, 0x04, 0x60, 0x12, 0xF7, 0xF0, 0x02, 0x14, 0x0A, 0x00, 0xF7});
    EXPECT_FALSE(s.sim.waitLine("] servo 20 attach 544..2400").empty());
    EXPECT_FALSE(s.sim.waitLine("] servo 20 = 10 (647 us)").empty());
    s.host.send(pinStateQuery(20));
    EXPECT_EQ(s.host.receive(6, 5000), (Bytes{0xF0, 0x6E, 0x14, 0x04, 0x0A, 0xF7}));
}

// The 20-pin board drives twelve servos at once; a thirteenth gets the
// firmware's text, until one of the twelve lets go.
TEST(BoardSimFirmware, OneServoTooManyGetsTheFirmwaresText) {
    Session s({"--board", "uno"});
    for (uint8_t pin = 2; pin < 14; ++pin) s.host.send({0xF4, pin, 0x04});
    EXPECT_EQ(s.host.receiveUpToVersion(), Bytes{});
    Bytes text = {0xF0, 0x71};
    for (char c : std::string("Max servos attached")) text.insert(text.end(), {uint8_t(c), 0x00});
    text.push_back(0xF7);
    s.host.send({0xF4, 0x0E, 0x04});
    EXPECT_EQ(s.host.receiveUpToVersion(), text);
    EXPECT_FALSE(s.sim.waitLine("] pin 14 mode SERVO (no servo left: answered \"Max servos attached\")").empty());
    // Servo config tries twice (its own attach, then the mode's).
    s.host.send({0xF0, 0x70, 0x0F, 0x68, 0x07, 0x50, 0x0F, 0xF7});
    Bytes twice = text;
    twice.insert(twice.end(), text.begin(), text.end());
    EXPECT_EQ(s.host.receiveUpToVersion(), twice);

    s.host.send({0xF4, 0x02, 0x01, 0xF4, 0x10, 0x04});  // pin 2 lets go; pin 16 takes its place
    EXPECT_EQ(s.host.receiveUpToVersion(), Bytes{});
    s.host.send({0xFF, 0xF4, 0x02, 0x04});  // a reset detaches them all
    EXPECT_EQ(s.host.receiveUpToVersion(), Bytes{});
}

// How often a reporting input is sent follows the sampling interval: about
// 52 readings a second at the default 19 ms, about 10 at 100 ms. A system
// reset keeps the interval, as the firmware's does; a new host (a board
// that starts afresh) has the default again. Loaded machines fall behind,
// never ahead, so the bounds below are generous only downwards.
TEST(BoardSimFirmware, TheSamplingIntervalSetsTheReportRate) {
    // Readings of input 0 in about a second, and at most how many the
    // interval allows in the time it actually took.
    struct Count {
        size_t readings;
        double allowed;
    };
    const auto count = [](const HostLine& host, int intervalMs) {
        const auto start = SteadyClock::now();
        const size_t n = readingsOf(host.receiveFor(1000), 0);
        return Count{n, msBetween(start, SteadyClock::now()) / intervalMs + 2};
    };
    Session s({});
    s.host.send({0xC0, 0x01});
    ASSERT_TRUE(s.host.receiveUpToVersion().has_value());
    Count c = count(s.host, 19);
    EXPECT_GE(c.readings, 25u);
    EXPECT_LE(double(c.readings), c.allowed);

    s.host.send({0xF0, 0x7A, 0x64, 0x00, 0xF7});
    ASSERT_TRUE(s.host.receiveUpToVersion().has_value());
    c = count(s.host, 100);
    EXPECT_GE(c.readings, 5u);
    EXPECT_LE(double(c.readings), c.allowed);

    s.host.send({0xFF, 0xC0, 0x01});
    ASSERT_TRUE(s.host.receiveUpToVersion().has_value());
    c = count(s.host, 100);
    EXPECT_LE(double(c.readings), c.allowed) << "the reset went back to the default interval";

    s.host.close();
    ASSERT_FALSE(s.sim.waitLine("host hung up").empty());
    HostLine again(s.sim.slavePath());
    Session::takeAnnouncement(again);
    again.send({0xC0, 0x01});
    ASSERT_TRUE(again.receiveUpToVersion().has_value());
    EXPECT_GE(count(again, 19).readings, 25u) << "a new host did not start from 19 ms";
}

// Sixteen inputs every millisecond would need 48000 bytes a second: the
// simulator says so once and sends what the line carries.
TEST(BoardSimFirmware, AnIntervalTheLineCannotCarryIsSaidOnceAndWhatFitsIsSent) {
    Session s({});
    for (int a = 0; a < 16; ++a) s.host.send({uint8_t(0xC0 | a), 0x01});
    ASSERT_TRUE(s.host.receiveUpToVersion().has_value());
    s.host.receiveFor(200);
    const std::string told = "sampling interval 1 ms: 16 analog inputs need 48000 bytes/s, more than the line's 5760: "
                             "sending what fits";
    EXPECT_EQ(linesWith(s.sim.lines(), "sending what fits"), 0u) << "19 ms fits the line";

    s.host.send({0xF0, 0x7A, 0x01, 0x00, 0xF7});
    EXPECT_FALSE(s.sim.waitLine(told).empty());
    const auto start = SteadyClock::now();
    const Bytes bytes = s.host.receiveFor(1000);
    const double seconds = msBetween(start, SteadyClock::now()) / 1000.0;
    EXPECT_LE(double(bytes.size()), 5760.0 * seconds + 64);
    EXPECT_GE(double(bytes.size()), 0.3 * 5760.0 * seconds) << "the line is starved";
    EXPECT_EQ(linesWith(s.sim.lines(), "sending what fits"), 1u);
}
