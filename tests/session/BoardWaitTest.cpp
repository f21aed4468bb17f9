// BoardWait and StopSignals in-process: a wait that a signal stops, the order
// in which a wait's ends are looked at, and its deadline and `again` on the
// manual clock. The client has no link here: each pump reads nothing.

#include <gtest/gtest.h>

#include <csignal>

#include <unistd.h>

#include <firmata-client/ofTime.h>

#include "BoardWait.h"

namespace {

TEST(BoardWait, AStopSignalEndsAWaitAtTheNextPump) {
    StopSignals stop;
    ofQuorbel board;
    BoardWait wait(board, stop);
    for (const int signal : {SIGINT, SIGTERM}) {
        stop.clear();
        int pumps = 0;
        const WaitEnd end = wait.until(
            [&] {
                if (++pumps == 3) ::kill(::getpid(), signal);
                return false;
            },
            WAIT_FOREVER);
        EXPECT_EQ(end, WaitEnd::Stopped);
        EXPECT_EQ(pumps, 3);
        EXPECT_TRUE(stop.stopped());
        EXPECT_EQ(stop.signalName(), signal == SIGINT ? "SIGINT" : "SIGTERM");
        // Until cleared, every further wait ends at once.
        EXPECT_EQ(wait.sleepUntil(WAIT_FOREVER), WaitEnd::Stopped);
    }
}

// What was waited for counts before a signal that came with it.
TEST(BoardWait, WhatHappenedCountsBeforeTheSignal) {
    StopSignals stop;
    ofQuorbel board;
    BoardWait wait(board, stop);
    ::kill(::getpid(), SIGTERM);
    EXPECT_EQ(wait.until([] { return true; }, WAIT_FOREVER), WaitEnd::Done);
    EXPECT_EQ(wait.until([] { return false; }, WAIT_FOREVER), WaitEnd::Stopped);
    stop.clear();
    EXPECT_FALSE(stop.stopped());
    EXPECT_EQ(stop.signalName(), "");
}

// The deadline and `again` on the kit's clock: each pump here moves it by
// 100 ms.
TEST(BoardWait, TheDeadlineEndsItAndAgainComesOnceAnInterval) {
    StopSignals stop;
    ofManualClock clock;
    ofQuorbel board;
    BoardWait wait(board, stop);
    int pumps = 0, agains = 0;
    const WaitEnd end = wait.until(
        [&] {
            ++pumps;
            clock.advanceMillis(100);
            return false;
        },
        waitAfter(3.05), [&] { ++agains; }, 1.0);
    EXPECT_EQ(end, WaitEnd::TimedOut);
    EXPECT_EQ(pumps, 31);
    EXPECT_EQ(agains, 3);

    // A sleep ends as done at its deadline, having pumped meanwhile.
    pumps = 0;
    EXPECT_EQ(wait.sleepUntil(waitAfter(0.5),
                              [&] {
                                  ++pumps;
                                  clock.advanceMillis(100);
                              }),
              WaitEnd::Done);
    EXPECT_EQ(pumps, 5);
}

}  // namespace
