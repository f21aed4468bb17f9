// The board client in a program's own event loop: the line's descriptor to
// poll, the output still queued and the input still unparsed, and the
// arrival times of the readings.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include <poll.h>

#include "BoardRig.h"
#include <firmata-client/ofSevenBit.h>
#include <firmata-client/ofTime.h>

namespace {

// What poll() says of the descriptor right now.
short ready(int fd, short events) {
    pollfd p{fd, events, 0};
    return ::poll(&p, 1, 0) > 0 ? p.revents : 0;
}

}  // namespace

TEST(QuorbelEventLoop, TheDescriptorPollsReadableWhenTheBoardSentSomething) {
    ofQuorbel closed;
    EXPECT_EQ(closed.getFileDescriptor(), -1);
    EXPECT_FALSE(closed.hasQueuedOutput());
    EXPECT_FALSE(closed.hasBufferedInput());

    BoardRig<> rig;
    ASSERT_TRUE(rig.ready());
    const int fd = rig.board.getFileDescriptor();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ready(fd, POLLIN), 0) << "a quiet line";
    rig.send({0xE3, 0x7F, 0x07});
    EXPECT_EQ(ready(fd, POLLIN), POLLIN);
    rig.board.update();
    EXPECT_EQ(rig.board.readAnalog(3), 1023);
    EXPECT_EQ(ready(fd, POLLIN), 0);
    rig.board.disconnect();
    EXPECT_EQ(rig.board.getFileDescriptor(), -1);
}

// One update() parses at most 512 bytes: the rest waits in the client,
// where the descriptor does not show it, and hasBufferedInput() does.
TEST(QuorbelEventLoop, InputBeyondOnePumpIsBufferedWhereTheDescriptorDoesNotShowIt) {
    BoardRig<> rig;
    ASSERT_TRUE(rig.ready());
    Bytes stream;
    for (int k = 0; k < 200; ++k) {
        stream.push_back(uint8_t(0xE0 | (k % 8)));
        ofAppendGroups(stream, uint32_t(k), 2);
    }
    rig.send(stream);
    rig.board.update();
    EXPECT_TRUE(rig.board.hasBufferedInput());
    EXPECT_EQ(ready(rig.board.getFileDescriptor(), POLLIN), 0);
    rig.board.update();
    EXPECT_FALSE(rig.board.hasBufferedInput());
    EXPECT_EQ(rig.board.readAnalog(7), 199);
}

// Commands the line has no room for wait in the client: hasQueuedOutput()
// says so, the descriptor polls as not writable, and once the board reads
// update() hands them on.
TEST(QuorbelEventLoop, OutputTheLineHasNoRoomForIsQueuedUntilUpdateHandsItOn) {
    BoardRig<> rig;
    ASSERT_TRUE(rig.ready());
    const std::vector<unsigned char> block(1000, 0x55);
    int blocks = 0;
    while (!rig.board.hasQueuedOutput() && blocks < 1000) {
        rig.board.writeSysEx(0x10, block);
        ++blocks;
    }
    ASSERT_TRUE(rig.board.hasQueuedOutput()) << "the line took " << blocks << " kB";
    const int fd = rig.board.getFileDescriptor();
    EXPECT_EQ(ready(fd, POLLOUT), 0);
    std::size_t received = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (rig.board.hasQueuedOutput() && std::chrono::steady_clock::now() < end) {
        received += rig.pty.received(0).size();
        rig.board.update();
    }
    EXPECT_FALSE(rig.board.hasQueuedOutput());
    received += rig.pty.received(20).size();
    EXPECT_EQ(received, std::size_t(blocks) * (block.size() + 3)) << "every byte once";
}

// The arrival time of each input's newest reading, on the kit's clock:
// -1 before any, the time of the update() that took it in after.
TEST(QuorbelEventLoop, ReadingsCarryTheTimeTheyWereTakenIn) {
    ofManualClock clock;
    BoardRig<> rig;
    ASSERT_TRUE(rig.ready());
    rig.sent([](ofQuorbel& b) {
        b.setPinMode(8, MODE_INPUT);
        b.setPinMode(9, MODE_PULLUP);
    });
    for (int a : {0, 3, -1, TOTAL_ANALOG_PINS}) EXPECT_EQ(rig.board.getAnalogReadingTime(a), -1) << a;
    for (int pin : {8, 9, -1, TOTAL_PINS}) EXPECT_EQ(rig.board.getDigitalReadingTime(pin), -1) << pin;

    clock.advanceMillis(1500);
    rig.feed({0xE3, 0x7F, 0x07, 0x91, 0x01, 0x00});
    EXPECT_EQ(rig.board.getAnalogReadingTime(3), 1.5);
    EXPECT_EQ(rig.board.getDigitalReadingTime(8), 1.5);
    EXPECT_EQ(rig.board.getDigitalReadingTime(9), 1.5);
    EXPECT_EQ(rig.board.getDigitalReadingTime(10), -1) << "not an input: its bit is not taken in";
    EXPECT_EQ(rig.board.getAnalogReadingTime(0), -1);

    clock.advanceMillis(250);
    rig.feed({0xE3, 0x7F, 0x07});  // the same reading: still a new arrival
    EXPECT_EQ(rig.board.getAnalogReadingTime(3), 1.75);
    EXPECT_EQ(rig.board.getDigitalReadingTime(8), 1.5);
}
