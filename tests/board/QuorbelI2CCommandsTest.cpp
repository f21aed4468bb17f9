// The board client's I2C commands through a pseudo-terminal: the exact
// bytes of each, the arguments it refuses (nothing sent, one line said),
// and the bus scan, with the test answering as the board.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "BoardRig.h"
#include <firmata-client/ofI2CScan.h>

namespace {

using Command = std::function<void(ofQuorbel&)>;

// One row of either table below: `what` names the row in a failure, `command` is run on a ready
// client, and `bytes` is the whole output expected from it. Empty `bytes` means the command must
// send nothing.
struct CommandCase {
    const char* what;
    Command command;
    Bytes bytes;
};

// Numbers travel as seven-bit groups, low group first: the delay 300 is 2 * 128 + 44, so 0x2C
// 0x02, and the data byte 0xAA is 128 + 42, so 0x2A 0x01. The byte after the address holds the
// kind of request (0x00 write, 0x08 read, 0x10 continuous, 0x18 stop) together with the flags and
// the upper address bits. Address 0x3FF leaves 0x7F in the address byte and 7 above it, and 0x08 +
// 0x20 + 7 gives 0x2F. A register of -1 is left out altogether.
TEST(QuorbelI2CCommands, EachCommandSendsItsBytes) {
    const std::vector<CommandCase> cases = {
        {"config", [](ofQuorbel& b) { b.i2cConfig(0); }, {0xF0, 0x78, 0x00, 0x00, 0xF7}},
        {"config with a delay", [](ofQuorbel& b) { b.i2cConfig(300); }, {0xF0, 0x78, 0x2C, 0x02, 0xF7}},
        {"read 4 from 0x10", [](ofQuorbel& b) { b.i2cRead(0x50, 0x10, 4); },
         {0xF0, 0x76, 0x50, 0x08, 0x10, 0x00, 0x04, 0x00, 0xF7}},
        {"read without a register", [](ofQuorbel& b) { b.i2cRead(0x50, -1, 1); },
         {0xF0, 0x76, 0x50, 0x08, 0x01, 0x00, 0xF7}},
        {"read the most", [](ofQuorbel& b) { b.i2cRead(0x7F, 0xFF, I2C_READ_MAX); },
         {0xF0, 0x76, 0x7F, 0x08, 0x7F, 0x01, 0x20, 0x00, 0xF7}},
        {"write", [](ofQuorbel& b) { b.i2cWrite(0x50, {0x20, 0xAA, 0xBB}); },
         {0xF0, 0x76, 0x50, 0x00, 0x20, 0x00, 0x2A, 0x01, 0x3B, 0x01, 0xF7}},
        {"read continuously", [](ofQuorbel& b) { b.i2cReadContinuous(0x48, 0, 1); },
         {0xF0, 0x76, 0x48, 0x10, 0x00, 0x00, 0x01, 0x00, 0xF7}},
        {"stop reading", [](ofQuorbel& b) { b.i2cStopReading(0x48); }, {0xF0, 0x76, 0x48, 0x18, 0xF7}},
        {"10-bit address", [](ofQuorbel& b) { b.i2cRead(0x3FF, 0, 1, I2C_10BIT_ADDRESS); },
         {0xF0, 0x76, 0x7F, 0x2F, 0x00, 0x00, 0x01, 0x00, 0xF7}},
        {"repeated start", [](ofQuorbel& b) { b.i2cRead(0x50, 0x10, 2, I2C_REPEATED_START); },
         {0xF0, 0x76, 0x50, 0x48, 0x10, 0x00, 0x02, 0x00, 0xF7}},
        {"both flags on a stop", [](ofQuorbel& b) { b.i2cStopReading(0x100, I2C_10BIT_ADDRESS | I2C_REPEATED_START); },
         {0xF0, 0x76, 0x00, 0x7A, 0xF7}},
    };
    // One rig serves all rows, so their order counts: the continuous read on 0x48 comes before the
    // stop for 0x48, which therefore sends exactly one message. A second continuous read on that
    // address in an earlier row would double it.
    BoardRig<> rig;
    ASSERT_TRUE(rig.ready());
    for (const CommandCase& c : cases) EXPECT_EQ(rig.sent(c.command), c.bytes) << c.what;
}

// Most rows sit just outside a limit: 0x80 is the first address that needs an eighth bit, 0x400
// the first that needs an eleventh, and 16384 (128 * 128) the first delay that two seven-bit
// groups cannot hold. Register -1 is valid in itself, so in the "negative count" row only the -4
// can cause the refusal.
TEST(QuorbelI2CCommands, BadArgumentsSendNothingAndAreSaidOnce) {
    const std::vector<CommandCase> cases = {
        {"address below 0", [](ofQuorbel& b) { b.i2cRead(-1, 0, 1); }, {}},
        {"address beyond 7 bits", [](ofQuorbel& b) { b.i2cWrite(0x80, {1}); }, {}},
        {"address beyond 10 bits", [](ofQuorbel& b) { b.i2cRead(0x400, 0, 1, I2C_10BIT_ADDRESS); }, {}},
        {"register beyond a byte", [](ofQuorbel& b) { b.i2cRead(0x50, 256, 1); }, {}},
        {"count 0", [](ofQuorbel& b) { b.i2cRead(0x50, 0, 0); }, {}},
        {"count beyond the firmware's", [](ofQuorbel& b) { b.i2cReadContinuous(0x50, 0, I2C_READ_MAX + 1); }, {}},
        {"negative count", [](ofQuorbel& b) { b.i2cRead(0x50, -1, -4); }, {}},
        {"write nothing (the address alone)", [](ofQuorbel& b) { b.i2cWrite(0x50, {}); }, {}},
        {"write too long", [](ofQuorbel& b) { b.i2cWrite(0x50, std::vector<unsigned char>(I2C_WRITE_MAX + 1)); }, {}},
        {"unknown flag", [](ofQuorbel& b) { b.i2cRead(0x50, 0, 1, 0x08); }, {}},
        {"flag beyond the byte", [](ofQuorbel& b) { b.i2cStopReading(0x50, 0x100); }, {}},
        {"stop beyond 7 bits", [](ofQuorbel& b) { b.i2cStopReading(200); }, {}},
        {"delay below 0", [](ofQuorbel& b) { b.i2cConfig(-1); }, {}},
        {"delay beyond 14 bits", [](ofQuorbel& b) { b.i2cConfig(16384); }, {}},
    };
    BoardRig<> rig;
    ASSERT_TRUE(rig.ready());
    for (const CommandCase& c : cases) {
        // Output is captured anew for each row, so the line count below belongs to one command.
        // The capture must end before the expectations run, since gtest prints its failures to
        // stdout as well and they would be swallowed.
        testing::internal::CaptureStdout();
        const Bytes sent = rig.sent(c.command);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(sent, Bytes{}) << c.what;
        // rfind() with position 0 can match only at the very start, so this is a prefix test:
        // nothing may be printed ahead of the warning.
        EXPECT_EQ(log.rfind("OF_WARNING: ofQuorbel: i2c", 0), 0u) << c.what << ": " << log;
        EXPECT_NE(log.find("nothing sent"), std::string::npos) << c.what << ": " << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << c.what << ": " << log;
    }
}

// A board of eight pins: 0 and 1 serial, 6 and 7 with I2C (when `i2c`).
Bytes capabilityReply(bool i2c) {
    // Pins are not numbered in the reply: each one's list of mode and resolution pairs ends with
    // 0x7F, and its place in the sequence is its number. Pins 0 and 1 must therefore be written
    // out here for the loop to begin at pin 2.
    Bytes out = {0xF0, 0x6C, MODE_SERIAL, 1, 0x7F, MODE_SERIAL, 1, 0x7F};
    for (int pin = 2; pin < 8; ++pin) {
        out.insert(out.end(), {MODE_INPUT, 1, MODE_OUTPUT, 1});
        if (i2c && pin >= 6) out.insert(out.end(), {MODE_I2C, 1});
        out.push_back(0x7F);
    }
    out.push_back(0xF7);
    return out;
}

// The request the scan is expected to send: a read of one byte with no register, so only the count
// pair 0x01 0x00 follows the mode byte. It suits seven-bit addresses only, as the upper address
// bits are left at 0.
Bytes readRequest(int address) { return {0xF0, 0x76, uint8_t(address), 0x08, 0x01, 0x00, 0xF7}; }

// The board's answer to a one-byte read: a device's byte, or, where none
// answers, the firmware's text and an empty reply.
Bytes answer(int address, bool present) {
    // Address, register and data are a pair each, so 0x5A 0x00 is the single data byte 0x5A.
    if (present) return {0xF0, 0x77, uint8_t(address), 0x00, 0x00, 0x00, 0x5A, 0x00, 0xF7};
    Bytes out = {0xF0, 0x71};
    for (char c : std::string("I2C: Too few bytes received")) out.insert(out.end(), {uint8_t(c), 0x00});
    // The first 0xF7 closes the text, then the reply follows with its address and register pairs
    // but no data pair. Both messages go out in one piece, so the scan has to get past the text to
    // reach the reply.
    out.insert(out.end(), {0xF7, 0xF0, 0x77, uint8_t(address), 0x00, 0x00, 0x00, 0xF7});
    return out;
}

TEST(QuorbelI2CCommands, ConfigPutsTheListedI2CPinsInI2CMode) {
    BoardRig<> rig;
    ASSERT_TRUE(rig.ready());
    // The client learns which pins can do I2C from this reply, so it has to come before
    // i2cConfig().
    rig.feed(capabilityReply(true));
    rig.sent([](ofQuorbel& b) { b.i2cConfig(0); });
    EXPECT_EQ(rig.board.getPinMode(6), MODE_I2C);
    EXPECT_EQ(rig.board.getPinMode(7), MODE_I2C);
    // Pin 5 has no MODE_I2C in its list, which shows that the configuration changes only pins that
    // offer it.
    EXPECT_EQ(rig.board.getPinMode(5), MODE_ANALOG) << "as it was";
}

TEST(QuorbelI2CCommands, TheScanAsksOneAddressAtATimeAndListsThoseThatAnswered) {
    BoardRig<> rig;
    ASSERT_TRUE(rig.ready());
    // With the pin table already known, start() can skip the capability query and send the
    // configuration and the first read request straight away.
    rig.feed(capabilityReply(true));
    ofI2CScan scan(rig.board);
    Bytes expected = {0xF0, 0x78, 0x00, 0x00, 0xF7};
    const Bytes first = readRequest(I2C_SCAN_FIRST);
    expected.insert(expected.end(), first.begin(), first.end());
    EXPECT_EQ(rig.sent([&](ofQuorbel&) { scan.start(); }), expected);
    for (int address = I2C_SCAN_FIRST; address <= I2C_SCAN_LAST; ++address) {
        // An assertion rather than an expectation: once the scan is out of step, every later
        // address would fail too.
        ASSERT_EQ(scan.current(), address);
        EXPECT_TRUE(scan.update());
        // A reply of another address (a continuous read elsewhere) does not
        // move the scan on.
        if (address == 0x30) {
            // The scan is waiting for 0x30 here. The foreign reply must not trigger a request, and
            // it must not list 0x31 either: that address is later answered as absent, and found()
            // at the end holds only 0x48 and 0x50.
            EXPECT_EQ(rig.sent([&](ofQuorbel& b) {
                rig.send(answer(0x31, true));
                b.update();
            }),
                      Bytes{});
        }
        // The next request goes out while the board client handles the reply, without a call to
        // scan.update(). That is why update() of the client runs inside the captured command.
        const Bytes next = rig.sent([&](ofQuorbel& b) {
            rig.send(answer(address, address == 0x48 || address == 0x50));
            b.update();
        });
        EXPECT_EQ(next, address < I2C_SCAN_LAST ? readRequest(address + 1) : Bytes{}) << address;
    }
    EXPECT_EQ(scan.state(), ofI2CScan::State::Done);
    EXPECT_FALSE(scan.update());
    EXPECT_EQ(scan.found(), (std::vector<int>{0x48, 0x50}));
    // Absent devices count as answered too, because their empty reply is an answer. Only found()
    // tells the two apart.
    EXPECT_EQ(scan.answered(), I2C_SCAN_LAST - I2C_SCAN_FIRST + 1);
    EXPECT_EQ(scan.problem(), "");
}

TEST(QuorbelI2CCommands, TheScanAsksForThePinsFirstAndStopsWithoutI2CPins) {
    BoardRig<> rig;
    ASSERT_TRUE(rig.ready());
    ofI2CScan scan(rig.board);
    // No capability reply was fed, so the query is all that start() sends; configuration and reads
    // have to wait for the answer.
    EXPECT_EQ(rig.sent([&](ofQuorbel&) { scan.start(); }), (Bytes{0xF0, 0x6B, 0xF7}));
    EXPECT_EQ(scan.state(), ofI2CScan::State::AskingPins);
    // The reply lists pins but no I2C mode on any of them. The scan ends there, and the empty
    // result shows that not even the configuration is sent.
    EXPECT_EQ(rig.sent([&](ofQuorbel& b) {
        rig.send(capabilityReply(false));
        b.update();
    }),
              Bytes{});
    EXPECT_EQ(scan.state(), ofI2CScan::State::NoI2CPins);
    EXPECT_EQ(scan.problem(), "the board lists no I2C pins");
    EXPECT_TRUE(scan.found().empty());
}

TEST(QuorbelI2CCommands, AScanThatGetsNoAnswerEndsWithWhatItFound) {
    BoardRig<> rig;
    ASSERT_TRUE(rig.ready());
    // The last argument is the time limit in seconds: 0.05 s is 50 ms, so the sleep of 80 ms is
    // sure to pass it. The scan ends when update() is called after that.
    ofI2CScan silent(rig.board, I2C_SCAN_FIRST, I2C_SCAN_LAST, 0.05);
    silent.start();  // no capability table, and nobody answers
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    EXPECT_FALSE(silent.update());
    EXPECT_EQ(silent.state(), ofI2CScan::State::NoAnswer);
    EXPECT_EQ(silent.problem(), "the board did not answer the capability query");

    rig.feed(capabilityReply(true));
    ofI2CScan scan(rig.board, 0x10, 0x20, 0.05);
    scan.start();
    // Two answers, one from a device and one empty, bring the scan to 0x12. The range 0x10 to 0x20
    // includes both ends, hence 17 addresses in the message below.
    rig.feed(answer(0x10, true));
    rig.feed(answer(0x11, false));
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    EXPECT_FALSE(scan.update());
    EXPECT_EQ(scan.state(), ofI2CScan::State::NoAnswer);
    EXPECT_EQ(scan.found(), std::vector<int>{0x10});
    EXPECT_EQ(scan.problem(), "the board stopped answering at 0x12 (2 of 17 addresses answered)");
    // A late answer changes nothing; a new start begins again.
    rig.feed(answer(0x12, true));
    // An empty command collects the bytes still waiting from the earlier steps, so that the next
    // call measures only what start() sends.
    rig.sent([](ofQuorbel&) {});  // what was sent so far
    EXPECT_EQ(scan.found(), std::vector<int>{0x10});
    // Five bytes of configuration and seven of the first read request. The capability query is not
    // repeated, since the table is still known.
    EXPECT_EQ(rig.sent([&](ofQuorbel&) { scan.start(); }).size(), 5u + 7u);
    EXPECT_EQ(scan.current(), 0x10);
    EXPECT_TRUE(scan.found().empty());
}

}  // namespace

// The firmware removes one continuous read per stop: a stop for an address
// goes out once for every read this client started there (and once where
// it started none); reads of other addresses keep theirs, and a board that
// restarted has none left.
TEST(QuorbelI2CCommands, StopReadingStopsEveryContinuousReadStartedOnTheAddress) {
    const Bytes stop48 = {0xF0, 0x76, 0x48, 0x18, 0xF7};
    const Bytes stop50 = {0xF0, 0x76, 0x50, 0x18, 0xF7};
    auto times = [](const Bytes& message, int n) {
        Bytes out;
        for (int i = 0; i < n; ++i) out.insert(out.end(), message.begin(), message.end());
        return out;
    };
    BoardRig<> rig;
    ASSERT_TRUE(rig.ready());
    // Three reads run on 0x48, one on 0x50, and one on 0x48 as a 10-bit address. The last is
    // counted apart from the seven-bit ones, so stopping 0x48 gives three messages and not four.
    rig.sent([](ofQuorbel& b) {
        for (int reg : {0, 1, 2}) b.i2cReadContinuous(0x48, reg, 1);
        b.i2cReadContinuous(0x50, 0, 4);
        b.i2cReadContinuous(0x48, 0, 2, I2C_10BIT_ADDRESS);
    });
    EXPECT_EQ(rig.sent([](ofQuorbel& b) { b.i2cStopReading(0x48); }), times(stop48, 3));
    EXPECT_EQ(rig.sent([](ofQuorbel& b) { b.i2cStopReading(0x48); }), stop48) << "none left: one stop";
    EXPECT_EQ(rig.sent([](ofQuorbel& b) { b.i2cStopReading(0x50); }), stop50);

    // At most I2C_CONTINUOUS_READS_MAX run on the board; it refuses the rest.
    rig.sent([](ofQuorbel& b) {
        // Twelve are asked for, but the 10-bit read still holds one of the eight places, so seven
        // are counted and seven stops follow.
        for (int i = 0; i < 12; ++i) b.i2cReadContinuous(0x50, 0, 1);
    });
    EXPECT_EQ(rig.sent([](ofQuorbel& b) { b.i2cStopReading(0x50); }), times(stop50, I2C_CONTINUOUS_READS_MAX - 1))
        << "the 10-bit read holds one of the eight";

    rig.sent([](ofQuorbel& b) { b.i2cReadContinuous(0x48, 0, 1); });
    rig.feed({0xF0, 0x79, 0x02, 0x05, 0x41, 0x00, 0xF7});
    rig.feed({0xF0, 0x79, 0x02, 0x05, 0x41, 0x00, 0xF7});  // restarted
    EXPECT_EQ(rig.sent([](ofQuorbel& b) { b.i2cStopReading(0x48); }), stop48);
}
