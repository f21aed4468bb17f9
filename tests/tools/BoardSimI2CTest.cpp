// firmata-board-sim's I2C bus answering as the standard firmware does: the
// config, reads and writes of its default EEPROM and register device, an
// absent address, the firmware's refusals, continuous reads at the sampling
// interval with a register changed from outside, stop, reset, and the
// devices given on the command line.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <firmata-client/ofSevenBit.h>

#include "RunProgram.h"
#include "SimHarness.h"
#include "TempFile.h"

namespace {
using Bytes = std::vector<uint8_t>;

// A simulator with a host connected that has read the announcement.
struct Session {
    // The announcement is read away byte by byte up to its F7, so that a test's first exact
    // comparison starts on an empty stream. An empty receive ends the loop too, so a silent board
    // cannot hang it.
    explicit Session(std::vector<std::string> args = {}) : sim(args), host(sim.slavePath()) {
        EXPECT_EQ(host.receive(3, 5000), (Bytes{0xF9, 0x02, 0x05}));
        for (Bytes b = host.receive(1, 5000); !b.empty() && b[0] != 0xF7;) b = host.receive(1, 5000);
    }
    // Sends `bytes`; everything the board answers to them.
    Bytes ask(const Bytes& bytes) {
        host.send(bytes);
        // No answer at all becomes the single byte EE, which equals neither the empty answer nor a
        // frame starting with F0; a dead board cannot pass as one that rightly kept silent.
        return host.receiveUpToVersion().value_or(Bytes{0xEE});
    }
    // Declared before host, whose constructor needs slavePath(); destruction runs the other way,
    // so the host goes before the simulator.
    SimProcess sim;
    HostLine host;
};

const Bytes kConfig = {0xF0, 0x78, 0x00, 0x00, 0xF7};

// A string message carries each character as two 7-bit halves, low one first. The high half is
// fixed at 0 here, so s has to be plain ASCII.
Bytes text(const std::string& s) {
    Bytes out = {0xF0, 0x71};
    for (char c : s) out.insert(out.end(), {uint8_t(c), 0x00});
    out.push_back(0xF7);
    return out;
}

// A negative reg leaves the register out, so the device reads on from its own pointer. Mode 0x08
// reads once, 0x10 keeps reading. The count's high half is fixed at 0, so count must stay below
// 128.
Bytes read(int address, int reg, int count, int mode = 0x08) {
    Bytes out = {0xF0, 0x76, uint8_t(address), uint8_t(mode)};
    if (reg >= 0) ofAppendGroups(out, uint32_t(reg), 2);
    out.insert(out.end(), {uint8_t(count), 0x00, 0xF7});
    return out;
}

// The register goes as two 7-bit groups: 0xFE becomes 7E 01. A read sent without a register is
// answered with register 0, so that is the reg to pass for it.
Bytes reply(int address, int reg, const Bytes& data) {
    Bytes out = {0xF0, 0x77, uint8_t(address), 0x00};
    ofAppendGroups(out, uint32_t(reg), 2);
    ofAppendPairs(out, data);
    out.push_back(0xF7);
    return out;
}

Bytes join(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Mode 0 is a write. The first data byte sets the device's register pointer and the rest are
// stored from there: {0x20, 0xAA, 0xBB} puts AA at 0x20 and BB at 0x21.
Bytes write(int address, const Bytes& data) {
    Bytes out = {0xF0, 0x76, uint8_t(address), 0x00};
    ofAppendPairs(out, data);
    out.push_back(0xF7);
    return out;
}

const Bytes kTooFew = text("I2C: Too few bytes received");

// The I2C replies (F0 77 ... F7) of address in `bytes`, each as its data.
std::vector<Bytes> repliesOf(const Bytes& bytes, int address) {
    std::vector<Bytes> out;
    // Six bytes come before the data: F0, 77, two for the address, two for the register. The bound
    // keeps that header inside the buffer.
    for (size_t i = 0; i + 5 < bytes.size(); ++i) {
        if (bytes[i] != 0xF0 || bytes[i + 1] != 0x77 || bytes[i + 2] != address) continue;
        const size_t end = size_t(std::find(bytes.begin() + long(i), bytes.end(), 0xF7) - bytes.begin());
        out.push_back(ofReadPairs(bytes, i + 6, end));
        i = end;
    }
    return out;
}

// In order; each step relies on the ones before.
TEST(BoardSimI2C, ReadsAndWritesTheDefaultDevicesAsTheFirmwareAnswers) {
    Session s;
    struct Step {
        const char* what;
        Bytes sent;
        Bytes answer;
        std::string line;
    };
    // Untouched EEPROM cells hold their own address. Reading AA BB back from 0x20 leaves the
    // pointer at 0x22, hence the 0x22 from the read without a register. The register device
    // repeats 19 80 and six zeros every eight bytes; of 33 bytes asked for, 32 come back, after
    // the text.
    const std::vector<Step> steps = {
        {"a read before the config", read(0x50, 0x10, 4), {}, "] i2c read 0x50 ignored: I2C is off"},
        {"the config", kConfig, {}, "] i2c config, delay 0 us: I2C on (pins 20 and 21 I2C)"},
        {"the bus pins in I2C mode", {0xF0, 0x6D, 0x14, 0xF7}, {0xF0, 0x6E, 0x14, 0x06, 0x00, 0xF7}, ""},
        {"read 4 from 0x10", read(0x50, 0x10, 4), reply(0x50, 0x10, {0x10, 0x11, 0x12, 0x13}),
         "] i2c read 0x50 from 0x10, 4 bytes: 10 11 12 13"},
        {"the EEPROM wraps", read(0x50, 0xFE, 3), reply(0x50, 0xFE, {0xFE, 0xFF, 0x00}), ""},
        {"a write from 0x20", write(0x50, {0x20, 0xAA, 0xBB}), {}, "] i2c write 0x50: 20 AA BB"},
        {"and read back", read(0x50, 0x20, 2), reply(0x50, 0x20, {0xAA, 0xBB}), ""},
        {"a read without a register continues", read(0x50, -1, 1), reply(0x50, 0, {0x22}), ""},
        {"the register device", read(0x48, 0, 2), reply(0x48, 0, {0x19, 0x80}), ""},
        {"its pointer moved on", read(0x48, -1, 1), reply(0x48, 0, {0x00}), ""},
        {"an absent address", read(0x33, -1, 1), join(kTooFew, reply(0x33, 0, {})),
         "] i2c read 0x33, 1 byte: no device (answered \"I2C: Too few bytes received\" first)"},
        {"an absent address with a register", read(0x33, 5, 2), join(kTooFew, reply(0x33, 5, {})), ""},
        {"a write where nobody is", write(0x33, {1}), {}, "] i2c write 0x33: 01 (no device answers)"},
        {"more than the device has", read(0x48, 0, 33),
         join(kTooFew, reply(0x48, 0, {0x19, 0x80, 0, 0, 0, 0, 0, 0, 0x19, 0x80, 0, 0, 0, 0, 0, 0, 0x19, 0x80, 0, 0, 0,
                                       0, 0, 0, 0x19, 0x80, 0, 0, 0, 0, 0, 0})),
         ""},
        {"10-bit", {0xF0, 0x76, 0x50, 0x28, 0x01, 0x00, 0xF7}, text("10-bit addressing not supported"),
         "] i2c read 0x50 (10-bit) refused"},
        {"a read without its count", {0xF0, 0x76, 0x50, 0x08, 0xF7}, {}, "] i2c read 0x50 ignored: a read carries"},
        {"an odd byte count", {0xF0, 0x76, 0x50, 0x08, 0x01, 0xF7}, {}, "] i2c request ignored: the I2C request has an odd"},
        {"a bus pin leaves I2C", {0xF4, 0x15, 0x01}, {}, "] pin 21 mode OUTPUT (I2C off)"},
        {"so I2C is off", read(0x50, 0, 1), {}, "] i2c read 0x50 ignored: I2C is off"},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(s.ask(step.sent), step.answer) << step.what;
        if (!step.line.empty()) {
            EXPECT_FALSE(s.sim.waitLine(step.line).empty()) << step.what;
        }
    }
}

TEST(BoardSimI2C, ContinuousReadsFollowTheSamplingIntervalUntilStopped) {
    // Register 0 of 0x48 changes "from outside" half a second in.
    TempFile changes("500 i2c 48 00 2A\n");
    // The script file is declared before the session, so it outlives the simulator that was given
    // its path.
    Session s({"--live-script", changes.path});
    EXPECT_EQ(s.ask(kConfig), Bytes{});
    EXPECT_EQ(s.ask({0xF0, 0x7A, 0x32, 0x00, 0xF7}), Bytes{});  // 50 ms
    EXPECT_EQ(s.ask(read(0x48, 0, 1, 0x10)), Bytes{});
    EXPECT_FALSE(s.sim.waitLine("] i2c continuous read 0x48 from 0x00, 1 byte (1 of 8)").empty());
    const std::vector<Bytes> seen = repliesOf(s.host.receiveFor(1000), 0x48);
    // About 20 in the second; the line and the machine may be slow.
    EXPECT_GE(seen.size(), 8u);
    // 1000 / 50 gives 20 replies. At the default 19 ms about 52 would come, so this bound shows
    // that the new interval is used.
    EXPECT_LE(seen.size(), 25u);
    // front() and back() below are undefined on an empty vector, and the EXPECT_GE above does not
    // end the test.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), Bytes{0x19});
    EXPECT_EQ(seen.back(), Bytes{0x2A});
    EXPECT_FALSE(s.sim.waitLine("] script: I2C 0x48 register 0x00 = 0x2A").empty());

    s.host.send({0xF0, 0x76, 0x48, 0x18, 0xF7});
    // Takes in the replies already on their way, so that the 300 ms below, room for about six at
    // 50 ms, show just what is sent after the stop.
    s.host.receiveUpToVersion();
    EXPECT_FALSE(s.sim.waitLine("] i2c stop reading 0x48 (0 left)").empty());
    EXPECT_TRUE(repliesOf(s.host.receiveFor(300), 0x48).empty()) << "replies after the stop";
}

TEST(BoardSimI2C, AtMostEightContinuousReadsAndAResetEndsThem) {
    Session s;
    EXPECT_EQ(s.ask(kConfig), Bytes{});
    Bytes eight;
    for (int i = 0; i < 8; ++i) {
        const Bytes one = read(0x50, i, 1, 0x10);
        eight.insert(eight.end(), one.begin(), one.end());
    }
    s.host.send(eight);
    EXPECT_FALSE(s.sim.waitLine("(8 of 8)").empty());
    // The ninth is refused; the answer may come among the replies.
    s.host.send(read(0x48, 0, 1, 0x10));
    // A missing answer turns into empty bytes, in which the search below finds nothing, so the
    // test fails.
    const Bytes got = s.host.receiveUpToVersion().value_or(Bytes{});
    const Bytes refusal = text("too many queries");
    EXPECT_NE(std::search(got.begin(), got.end(), refusal.begin(), refusal.end()), got.end());
    EXPECT_FALSE(s.sim.waitLine("] i2c continuous read 0x48 from 0x00, 1 byte refused").empty());
    // A stop for an address with none changes nothing.
    s.host.send({0xF0, 0x76, 0x33, 0x18, 0xF7});
    EXPECT_FALSE(s.sim.waitLine("] i2c stop reading 0x33: no continuous read of 0x33").empty());

    s.host.send({0xFF});
    EXPECT_FALSE(s.sim.waitLine("system reset").empty());
    // Replies sent before the reset are drained first; otherwise they would count as reads that
    // survived it.
    s.host.receiveUpToVersion();
    EXPECT_TRUE(repliesOf(s.host.receiveFor(300), 0x50).empty()) << "continuous reads after the reset";
    EXPECT_EQ(s.ask(read(0x50, 0, 1)), Bytes{}) << "I2C is off after the reset";
}

TEST(BoardSimI2C, DevicesFromTheCommandLineReplaceTheDefaults) {
    Session s({"--i2c", "0x3c:regs", "--i2c", "21:overrun"});
    EXPECT_FALSE(s.sim.waitLine("] I2C bus: regs at 0x3C, overrun at 0x21").empty());
    EXPECT_EQ(s.ask(kConfig), Bytes{});
    EXPECT_EQ(s.ask(read(0x3C, 0, 1)), reply(0x3C, 0, {0x19}));
    // The defaults are gone once devices are given: 0x50 and 0x48 answer as an absent address
    // does, with the text and then a reply without data.
    EXPECT_EQ(s.ask(read(0x50, 0, 1)), join(kTooFew, reply(0x50, 0, {})));
    EXPECT_EQ(s.ask(read(0x48, 0, 1)), join(kTooFew, reply(0x48, 0, {})));
    EXPECT_EQ(s.ask(read(0x21, 0, 2)), join(text("I2C: Too many bytes received"), reply(0x21, 0, {0x19, 0x80})));
}

TEST(BoardSimI2C, ABadDeviceOnTheCommandLineIsRefusedWithOneLine) {
    struct Bad {
        std::vector<std::string> args;
        std::string line;
    };
    // 0x80 and 0x07 lie just outside 08 to 77. "50" has no colon, so its kind is empty. 50 and
    // 0x50 are the same address, so the two spellings still clash.
    const std::vector<Bad> cases = {
        {{"--i2c", "0x80:regs"}, "bad I2C address \"0x80\" in --i2c 0x80:regs: a device's address is 08 to 77, in hex"},
        {{"--i2c", "zz:regs"}, "bad I2C address \"zz\""},
        {{"--i2c", "0x07:eeprom"}, "bad I2C address \"0x07\""},
        {{"--i2c", "50"}, "bad I2C device \"\" in --i2c 50: the kinds are eeprom, regs or overrun"},
        {{"--i2c", "50:flash"}, "bad I2C device \"flash\""},
        {{"--i2c", "50:regs", "--i2c", "0x50:eeprom"}, "two I2C devices at address 0x50 (--i2c)"},
    };
    for (const Bad& c : cases) {
        const ProgramResult r = runProgram(BOARD_SIM_PROGRAM, c.args, 5000);
        EXPECT_EQ(r.exitStatus, 2) << c.line;
        EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.out, "") << c.line;
    }
}

}  // namespace
