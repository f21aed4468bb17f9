// The board client in a program's own event loop: the line's descriptor to
// poll, the output still queued and the input still unparsed, and the
// arrival times of the readings.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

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

// A line that went away is no descriptor to wait on: -1 once it is lost,
// and -1 after a reconnect that found no device, whose old descriptor (a
// hung-up line, which would poll ready for ever) the port has closed. The
// device back under its name, reconnect() finds it.
TEST(QuorbelEventLoop, ALostLineAndAFailedReconnectHaveNoDescriptor) {
    char dir[] = "/tmp/quorbel-lost-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string link = std::string(dir) + "/board";
    struct Cleanup {
        std::string link, dir;
        ~Cleanup() {
            ::unlink(link.c_str());
            ::rmdir(dir.c_str());
        }
    } cleanup{link, dir};

    auto pty = std::make_unique<PtyPair>();
    ASSERT_EQ(::symlink(pty->slavePath().c_str(), link.c_str()), 0);
    ofQuorbel board;
    board.setUseSettleDelay(false);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(board.connect(link, 57600));
    const int fd = board.getFileDescriptor();
    ASSERT_GE(fd, 0);
    pty->hangUp();
    board.update();
    EXPECT_EQ(board.getLinkState(), ofLinkState::lost);
    EXPECT_EQ(board.getFileDescriptor(), -1) << "lost";
    EXPECT_EQ(board.getNextUpdateTimeoutMs(), -1) << "nothing moves on a lost line";

    ASSERT_EQ(::unlink(link.c_str()), 0);
    EXPECT_FALSE(board.reconnect(link, 57600));
    EXPECT_EQ(board.getLinkState(), ofLinkState::closed);
    EXPECT_EQ(board.getFileDescriptor(), -1);
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "the hung-up descriptor is closed";

    pty = std::make_unique<PtyPair>();
    ASSERT_EQ(::symlink(pty->slavePath().c_str(), link.c_str()), 0);
    EXPECT_TRUE(board.reconnect(link, 57600));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(board.getLinkState(), ofLinkState::opened);
    const int back = board.getFileDescriptor();
    ASSERT_GE(back, 0);
    pty->send({0xE3, 0x7F, 0x07});
    EXPECT_EQ(ready(back, POLLIN), POLLIN);
}

// How long a loop may sleep before update(): -1 when only the descriptor
// matters, else the time until the next thing that moves inside update().
TEST(QuorbelEventLoop, TheNextUpdateTimeoutIsTheTimeUntilUpdateHasSomethingToDo) {
    ofManualClock clock;
    ofQuorbel closed;
    EXPECT_EQ(closed.getNextUpdateTimeoutMs(), -1);

    BoardRig<> rig;
    ASSERT_TRUE(rig.ready());
    EXPECT_EQ(rig.board.getNextUpdateTimeoutMs(), -1) << "nothing expected of a board told nothing";

    // The settle delay: until isReady() turns, 10 s and a millisecond on.
    rig.board.setUseSettleDelay(true);
    clock.advanceMillis(4000);
    EXPECT_EQ(rig.board.getNextUpdateTimeoutMs(), 6001);
    rig.board.setUseSettleDelay(false);

    // A reporting input: until a quiet board counts as silent.
    rig.sent([](ofQuorbel& b) { b.setAnalogReporting(0, REPORT_ON); });
    EXPECT_EQ(rig.board.getNextUpdateTimeoutMs(), 3001);
    clock.advanceMillis(1000);
    rig.feed({0xE0, 0x10, 0x00});
    EXPECT_EQ(rig.board.getNextUpdateTimeoutMs(), 3001) << "counted from the last message";
    clock.advanceMillis(3001);
    EXPECT_EQ(rig.board.getNextUpdateTimeoutMs(), 0);
    rig.board.update();
    EXPECT_EQ(rig.board.getLinkState(), ofLinkState::silent);
    EXPECT_EQ(rig.board.getNextUpdateTimeoutMs(), -1) << "silent: only the board's next message moves it";

    // The handshake: its next question, never more than a second away.
    rig.sent([](ofQuorbel& b) { b.startHandshake(); });
    EXPECT_EQ(rig.board.getNextUpdateTimeoutMs(), 1000);
    clock.advanceMillis(400);
    EXPECT_EQ(rig.board.getNextUpdateTimeoutMs(), 600);
    clock.advanceMillis(600);
    EXPECT_EQ(rig.sent([](ofQuorbel& b) { b.update(); }), (Bytes{0xF9, 0xF0, 0x79, 0xF7}));
    rig.feed({0xF9, 0x02, 0x05});
    EXPECT_EQ(rig.board.getLinkState(), ofLinkState::answering);
    for (int ms : {0, 300, 999}) {
        const int timeout = rig.board.getNextUpdateTimeoutMs();
        EXPECT_GE(timeout, 0) << ms;
        EXPECT_LE(timeout, 1000) << ms;
        clock.advanceMillis(300);
    }

    // Bytes left unparsed by the last pump: at once.
    Bytes stream;
    for (int k = 0; k < 200; ++k) stream.insert(stream.end(), {0xE1, 0x01, 0x00});
    rig.feed(stream);
    ASSERT_TRUE(rig.board.hasBufferedInput());
    EXPECT_EQ(rig.board.getNextUpdateTimeoutMs(), 0);
}
