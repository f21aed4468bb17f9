// BoardWait on a pseudo-terminal, the test answering as the board: a
// confirmed write that the board confirms, one it leaves unanswered, and one
// that a stop signal ends before its time-out.

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include <unistd.h>

#include "BoardRig.h"
#include "BoardWait.h"

namespace {

TEST(BoardWaitPty, AConfirmedWriteEndsAtTheAnswerTheTimeOutOrAStopSignal) {
    StopSignals stop;
    BoardRig<> rig;
    ASSERT_TRUE(rig.ready());
    BoardWait wait(rig.board, stop);

    // The board answers the version request behind the write.
    std::thread board([&] {
        if (rig.pty.receiveUpTo(0xF9)) rig.pty.send({0xF9, 0x02, 0x05});
    });
    rig.board.writeDigitalPort(1, 0x20);
    EXPECT_EQ(wait.untilConfirmed(5), WaitEnd::Done);
    board.join();

    // Nobody answers: the time-out.
    EXPECT_EQ(wait.untilConfirmed(0.2), WaitEnd::TimedOut);

    // A signal ends the wait long before its time-out.
    std::thread signal([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::kill(::getpid(), SIGTERM);
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(wait.untilConfirmed(20), WaitEnd::Stopped);
    signal.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
