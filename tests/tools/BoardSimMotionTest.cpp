// firmata-board-sim --firmware configurable: steppers that move at their
// speed and acceleration and report the end when it is due (the notes'
// 200 steps at 500/s in about 0.4 s), the invert byte read past a short
// config from the firmware's buffer, a stop that keeps the speed, groups;
// encoders turned by a script step, the attach answered at once and a
// second attach dropped, automatic reports on change from the start.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <firmata-client/ofSevenBit.h>

#include "ConfigurableSession.h"
#include "SimHarness.h"
#include "TempFile.h"

using namespace configurable_test;

namespace {
// Driver on step pin 6 and direction pin 5, as the notes write it.
const Bytes kConfigDriver = {0xF0, 0x62, 0x00, 0x00, 0x10, 0x06, 0x05, 0x00, 0xF7};
// 500 steps/s = 05 00 00 34; 1000 steps/s^2 = 01 00 00 38 (1 x 10^3, the
// exponent stored as 3 + 11 in bits 2-5).
const Bytes kSpeed500 = {0xF0, 0x62, 0x09, 0x00, 0x05, 0x00, 0x00, 0x34, 0xF7};
const Bytes kAccel1000 = {0xF0, 0x62, 0x08, 0x00, 0x01, 0x00, 0x00, 0x38, 0xF7};

// Move motor D by `steps` (0 < steps < 128, so one group carries it).
Bytes move(int motor, int steps) { return {0xF0, 0x62, 0x02, uint8_t(motor), uint8_t(steps), 0x00, 0x00, 0x00, 0x00, 0xF7}; }

// The move-complete message of motor D at a position.
Bytes moveDone(int motor, int position) {
    Bytes out{0xF0, 0x62, 0x0A, uint8_t(motor)};
    ofAppendSigned28(out, position);
    out.push_back(0xF7);
    return out;
}

// Reads the line until `want` has come (the boot text left aside);
// milliseconds from `since`, or -1 after timeoutMs with what came instead.
double msUntil(const HostLine& host, const Bytes& want, SteadyClock::time_point since, int timeoutMs, Bytes& got) {
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    while (SteadyClock::now() < deadline) {
        const Bytes b = host.receive(1, 50);
        if (b.empty()) continue;
        got.push_back(b[0]);
        got = withoutBootText(got);
        if (got.size() >= want.size() && std::equal(want.begin(), want.end(), got.end() - long(want.size())))
            return msBetween(since, SteadyClock::now());
    }
    return -1;
}
}  // namespace

TEST(BoardSimStepper, Moves200StepsAt500PerSecondInAbout400ms) {
    Session s;
    EXPECT_EQ(s.ask(kConfigDriver), Bytes{});
    EXPECT_FALSE(s.sim.waitLine("stepper 0 config: driver, step pin 6, direction pin 5, whole steps, invert 0x00").empty());
    // The pins took STEPPER mode.
    EXPECT_EQ(s.ask({0xF0, 0x6D, 0x06, 0xF7}), (Bytes{0xF0, 0x6E, 0x06, 0x08, 0x00, 0xF7}));
    s.ask(kSpeed500);
    const auto start = SteadyClock::now();
    // 200 = 48 01 in the first two groups.
    s.host.send({0xF0, 0x62, 0x02, 0x00, 0x48, 0x01, 0x00, 0x00, 0x00, 0xF7});
    // Half way, the position asked is neither end.
    s.host.receiveFor(200);
    const Bytes position = s.ask({0xF0, 0x62, 0x06, 0x00, 0xF7});
    ASSERT_EQ(position.size(), 10u);
    const int at = ofReadSigned28(position, 4);
    EXPECT_GT(at, 60);
    EXPECT_LT(at, 140);
    Bytes got;
    const double ms = msUntil(s.host, moveDone(0, 200), start, 3000, got);
    EXPECT_GE(ms, 390) << hexText(got);
    EXPECT_LT(ms, 600) << hexText(got);
    EXPECT_FALSE(s.sim.waitLine("stepper 0 move done at 200 (200 pulses on step pin 6)").empty());
    // Negative moves: -50 (magnitude 50, sign in bit 3 of the fifth group).
    s.host.send({0xF0, 0x62, 0x02, 0x00, 0x32, 0x00, 0x00, 0x00, 0x08, 0xF7});
    got.clear();
    EXPECT_GT(msUntil(s.host, moveDone(0, 150), SteadyClock::now(), 3000, got), 0) << hexText(got);
}

// Without the invert byte the firmware reads the one an earlier, longer
// message left at that place in its buffer: here 02 (a system variable
// query's pin byte), which inverts the step pin, and the first move counts a
// pulse more.
TEST(BoardSimStepper, ConfigWithoutTheInvertByteReadsTheLeftoverOne) {
    Session s;
    s.ask({0xF0, 0x66, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF7});
    EXPECT_EQ(s.ask({0xF0, 0x62, 0x00, 0x00, 0x10, 0x06, 0x05, 0xF7}), Bytes{});
    EXPECT_FALSE(s.sim.waitLine("no invert byte: read 0x02 left in the firmware's buffer (the step pin inverted)").empty());
    s.ask(kSpeed500);
    s.host.send({0xF0, 0x62, 0x02, 0x00, 0x48, 0x01, 0x00, 0x00, 0x00, 0xF7});
    EXPECT_FALSE(s.sim.waitLine("stepper 0 move done at 200 (201 pulses on step pin 6: one more, from the inverted step pin)", 3000).empty());
    // The position is right all the same; the next move counts true.
    Bytes got;
    EXPECT_GT(msUntil(s.host, moveDone(0, 200), SteadyClock::now(), 2000, got), 0);
    s.host.send(move(0, 10));
    EXPECT_FALSE(s.sim.waitLine("stepper 0 move done at 210 (10 pulses on step pin 6)", 3000).empty());
}

// With an acceleration the motor speeds up and slows down: 200 steps at
// 1000 steps/s^2 never reach 500/s and take 2 * sqrt(200 / 1000) = 0.89 s.
// A stop keeps its speed: a move from there starts at it and is quicker
// than one from rest (at 500/s: 75 steps at speed, 125 braking, 0.65 s).
TEST(BoardSimStepper, AccelerationShapesTheMoveAndAStopKeepsTheSpeed) {
    Session s;
    s.ask(kConfigDriver);
    s.ask(kSpeed500);
    s.ask(kAccel1000);
    auto start = SteadyClock::now();
    s.host.send({0xF0, 0x62, 0x02, 0x00, 0x48, 0x01, 0x00, 0x00, 0x00, 0xF7});
    Bytes got;
    double ms = msUntil(s.host, moveDone(0, 200), start, 3000, got);
    EXPECT_GT(ms, 850) << hexText(got);
    EXPECT_LT(ms, 1050) << hexText(got);

    // A long move, stopped at full speed (after 0.5 s of speeding up).
    s.host.send({0xF0, 0x62, 0x02, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0xF7});  // 2048 steps
    s.host.receiveFor(700);
    const Bytes stopped = s.ask({0xF0, 0x62, 0x05, 0x00, 0xF7});
    ASSERT_EQ(stopped.size(), 10u) << hexText(stopped);
    EXPECT_EQ(stopped[2], 0x06);
    const int at = ofReadSigned28(stopped, 4);
    EXPECT_GT(at, 200 + 125);
    EXPECT_LT(at, 200 + 400);
    // No end comes for the stopped move.
    EXPECT_EQ(withoutBootText(s.host.receiveFor(300)), Bytes{});
    start = SteadyClock::now();
    s.host.send({0xF0, 0x62, 0x02, 0x00, 0x48, 0x01, 0x00, 0x00, 0x00, 0xF7});
    got.clear();
    ms = msUntil(s.host, moveDone(0, at + 200), start, 3000, got);
    EXPECT_GT(ms, 550) << hexText(got);
    EXPECT_LT(ms, 800) << hexText(got);
}

TEST(BoardSimStepper, AGroupArrivesTogetherAndReportsItsEnd) {
    Session s;
    s.ask(kConfigDriver);
    s.ask({0xF0, 0x62, 0x00, 0x01, 0x10, 0x08, 0x07, 0x00, 0xF7});
    s.ask(kSpeed500);
    s.ask({0xF0, 0x62, 0x09, 0x01, 0x05, 0x00, 0x00, 0x34, 0xF7});
    EXPECT_EQ(s.ask({0xF0, 0x62, 0x20, 0x00, 0x00, 0x01, 0xF7}), Bytes{});
    // Motor 0 to 200, motor 1 to 100: 0.4 s, both arriving then.
    const auto start = SteadyClock::now();
    s.host.send({0xF0, 0x62, 0x21, 0x00, 0x48, 0x01, 0x00, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00, 0x00, 0xF7});
    Bytes got;
    const double ms = msUntil(s.host, {0xF0, 0x62, 0x24, 0x00, 0xF7}, start, 3000, got);
    EXPECT_GE(ms, 390) << hexText(got);
    EXPECT_LT(ms, 600) << hexText(got);
    // The group's end only, no end per motor; both stand on their targets.
    EXPECT_EQ(got, (Bytes{0xF0, 0x62, 0x24, 0x00, 0xF7}));
    EXPECT_EQ(s.ask({0xF0, 0x62, 0x06, 0x00, 0xF7}), (Bytes{0xF0, 0x62, 0x06, 0x00, 0x48, 0x01, 0x00, 0x00, 0x00, 0xF7}));
    EXPECT_EQ(s.ask({0xF0, 0x62, 0x06, 0x01, 0xF7}), (Bytes{0xF0, 0x62, 0x06, 0x01, 0x64, 0x00, 0x00, 0x00, 0x00, 0xF7}));
    // A group of a motor not configured is refused.
    EXPECT_EQ(s.ask({0xF0, 0x62, 0x20, 0x01, 0x00, 0x05, 0xF7}), Bytes{});
    EXPECT_FALSE(s.sim.waitLine("stepper group 1 config ignored: motor 5 not configured").empty());
}

// The encoder on pins 2 and 3 turned 15 steps backwards by a script step:
// the automatic report (on change, how the board starts) is the notes' bytes.
TEST(BoardSimEncoder, AttachAnswersAtOnceAndATurnIsReportedOnChange) {
    TempFile script("400 encoder 2 3 -15\n900 encoder 18 19 3\n");
    Session s({"--live-script", script.path});
    EXPECT_EQ(s.ask({0xF0, 0x61, 0x00, 0x00, 0x02, 0x03, 0xF7}), (Bytes{0xF0, 0x61, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF7}));
    EXPECT_EQ(s.ask({0xF0, 0x6D, 0x02, 0xF7}), (Bytes{0xF0, 0x6E, 0x02, 0x09, 0x00, 0xF7}));
    // Attached already: dropped without a reply.
    EXPECT_EQ(s.ask({0xF0, 0x61, 0x00, 0x00, 0x12, 0x13, 0xF7}), Bytes{});
    EXPECT_FALSE(s.sim.waitLine("encoder 0 attach on pins 18 and 19 ignored: encoder 0 is attached already (no reply)").empty());
    // Pins without ENCODER.
    EXPECT_EQ(s.ask({0xF0, 0x61, 0x00, 0x01, 0x04, 0x05, 0xF7}), Bytes{});
    // Encoder 1 on 19 and 18: turning 18 -> 19 counts down on it.
    EXPECT_EQ(s.ask({0xF0, 0x61, 0x00, 0x01, 0x13, 0x12, 0xF7}), (Bytes{0xF0, 0x61, 0x01, 0x00, 0x00, 0x00, 0x00, 0xF7}));

    Bytes got;
    EXPECT_GT(msUntil(s.host, {0xF0, 0x61, 0x40, 0x0F, 0x00, 0x00, 0x00, 0xF7}, SteadyClock::now(), 3000, got), 0)
        << hexText(got);
    EXPECT_EQ(got, (Bytes{0xF0, 0x61, 0x40, 0x0F, 0x00, 0x00, 0x00, 0xF7})) << "only the changed encoder";
    got.clear();
    EXPECT_GT(msUntil(s.host, {0xF0, 0x61, 0x41, 0x03, 0x00, 0x00, 0x00, 0xF7}, SteadyClock::now(), 3000, got), 0)
        << hexText(got);
    // Ask all: both in one message; ask one; reset; then nothing changes,
    // nothing is reported.
    EXPECT_EQ(s.ask({0xF0, 0x61, 0x02, 0xF7}),
              (Bytes{0xF0, 0x61, 0x40, 0x0F, 0x00, 0x00, 0x00, 0x41, 0x03, 0x00, 0x00, 0x00, 0xF7}));
    EXPECT_EQ(s.ask({0xF0, 0x61, 0x01, 0x00, 0xF7}), (Bytes{0xF0, 0x61, 0x40, 0x0F, 0x00, 0x00, 0x00, 0xF7}));
    EXPECT_EQ(s.ask({0xF0, 0x61, 0x03, 0x00, 0xF7}), Bytes{});
    got = withoutBootText(s.host.receiveFor(300));
    EXPECT_EQ(got, (Bytes{0xF0, 0x61, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF7})) << "the reset is a change";
    EXPECT_EQ(withoutBootText(s.host.receiveFor(300)), Bytes{});
    // Every sampling interval with 1; off with 0.
    s.ask({0xF0, 0x61, 0x04, 0x01, 0xF7});
    EXPECT_GE(withoutBootText(s.host.receiveFor(300)).size(), 13u * 5);
    s.ask({0xF0, 0x61, 0x04, 0x00, 0xF7});
    EXPECT_EQ(withoutBootText(s.host.receiveFor(300)), Bytes{});
    // Detach leaves the interrupts: the line says so.
    EXPECT_EQ(s.ask({0xF0, 0x61, 0x05, 0x00, 0xF7}), Bytes{});
    EXPECT_FALSE(s.sim.waitLine("encoder 0 detach (the board leaves its interrupts on pins 2 and 3 attached)").empty());
    // A system reset keeps the encoders: encoder 1 answers still.
    s.host.send({0xFF});
    EXPECT_EQ(s.ask({0xF0, 0x61, 0x01, 0x01, 0xF7}), (Bytes{0xF0, 0x61, 0x41, 0x03, 0x00, 0x00, 0x00, 0xF7}));
}
