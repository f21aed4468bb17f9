// The board client's I2C calls against the simulated board, as a program
// on the library would use them: a read of the EEPROM, a write read back, a
// read of an absent address survived, a continuous read that sees a
// register changed from outside, and a stop after which no reply comes.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "SimClient.h"
#include "SimHarness.h"
#include "TempFile.h"
#include <firmata-client/ofQuorbel.h>

namespace {

using namespace std::chrono_literals;
using Data = std::vector<unsigned char>;

// Every reply event, in order.
struct Replies {
    explicit Replies(ofQuorbel& b)
        : listening(ofAddListener(b.i2cReplyEvent, [this](const ofI2CReply& r) { seen.push_back(r); })) {}
    std::vector<ofI2CReply> seen;
    ofEventListener listening;
};

TEST(ClientI2C, ReadWriteWatchAndStopOnTheSimulatedBus) {
    // Register 0 of 0x48 changes two seconds after the host connected.
    TempFile changes("2000 i2c 48 00 2A\n");
    SimProcess sim({"--live-script", changes.path});
    ofQuorbel board;
    ASSERT_TRUE(connectToSim(board, sim));
    ASSERT_TRUE(pumpUntil(board, [&] { return board.isInitialized(); }));
    Replies replies(board);

    board.i2cConfig(0);
    board.i2cRead(0x50, 0x10, 4);
    ASSERT_TRUE(pumpUntil(board, [&] { return replies.seen.size() == 1; }));
    EXPECT_EQ(replies.seen[0].address, 0x50);
    EXPECT_EQ(replies.seen[0].reg, 0x10);
    EXPECT_EQ(replies.seen[0].data, (Data{0x10, 0x11, 0x12, 0x13}));

    board.i2cWrite(0x50, {0x20, 0xAA, 0xBB});
    board.i2cRead(0x50, 0x20, 2);
    ASSERT_TRUE(pumpUntil(board, [&] { return replies.seen.size() == 2; }));
    EXPECT_EQ(replies.seen[1].data, (Data{0xAA, 0xBB}));
    EXPECT_EQ(board.getLastI2CReply(0x50).reg, 0x20);
    EXPECT_EQ(board.getLastI2CReply(0x50).data, (Data{0xAA, 0xBB}));

    board.i2cRead(0x33, -1, 1);
    ASSERT_TRUE(pumpUntil(board, [&] { return replies.seen.size() == 3; }));
    EXPECT_TRUE(replies.seen[2].data.empty());
    EXPECT_EQ(board.getLastString(), "I2C: Too few bytes received");

    board.i2cReadContinuous(0x48, 0, 1);
    ASSERT_TRUE(pumpUntil(board, [&] { return board.getLastI2CReply(0x48).data == Data{0x2A}; }, 10s))
        << "register 0 of 0x48 never read 0x2A";
    ASSERT_GT(replies.seen.size(), 3u);
    EXPECT_EQ(replies.seen[3].data, Data{0x19}) << "the first continuous reading, before the change";

    board.i2cStopReading(0x48);
    // Everything the board sent before it took the stop has come once its
    // answer to a version request is in.
    int versions = 0;
    const auto onVersion = [&versions](const int&) { ++versions; };
    ofEventListener listening = ofAddListener(board.protocolVersionReceivedEvent, onVersion);
    board.requestProtocolVersion();
    ASSERT_TRUE(pumpUntil(board, [&] { return versions > 0; }));
    const std::size_t afterStop = replies.seen.size();
    pumpUntil(board, [] { return false; }, 300ms);
    EXPECT_EQ(replies.seen.size(), afterStop) << "replies after the stop";
    EXPECT_FALSE(sim.waitLine("] i2c stop reading 0x48 (0 left)").empty());
}

}  // namespace
