// Elapsed time: the manual clock that tests put in place of the real one.

#include <gtest/gtest.h>

#include <firmata-client/ofTime.h>

TEST(ManualClock, ReadsZeroThenExactlyWhatItWasAdvancedBy) {
    ofManualClock clock;
    EXPECT_EQ(ofGetElapsedTimeMillis(), 0u);
    clock.advanceMillis(9999);
    EXPECT_EQ(ofGetElapsedTimeMillis(), 9999u);
    clock.advanceMillis(2);
    EXPECT_EQ(ofGetElapsedTimeMillis(), 10001u);
    EXPECT_FLOAT_EQ(ofGetElapsedTimef(), 10.001f);
}

TEST(ManualClock, ResetMovesTheReferencePointToTheManualNow) {
    ofManualClock clock;
    clock.advanceMillis(5000);
    ofResetElapsedTimeCounter();
    EXPECT_EQ(ofGetElapsedTimeMillis(), 0u);
    clock.advanceMillis(250);
    EXPECT_EQ(ofGetElapsedTimeMillis(), 250u);
}

TEST(ManualClock, TheNewestClockRulesAndDestructionPutsBackTheOneBefore) {
    const uint64_t realBefore = ofGetElapsedTimeMillis();
    {
        ofManualClock outer;
        outer.advanceMillis(1'000'000'000);  // far from any real reading
        {
            ofManualClock inner;
            inner.advanceMillis(7);
            EXPECT_EQ(ofGetElapsedTimeMillis(), 7u);
        }
        EXPECT_EQ(ofGetElapsedTimeMillis(), 1'000'000'000u);
    }
    // The real clock again, with its own reference point: it went on
    // counting and was not reset by the manual clocks.
    const uint64_t realAfter = ofGetElapsedTimeMillis();
    EXPECT_GE(realAfter, realBefore);
    EXPECT_LT(realAfter, realBefore + 60'000);
}
