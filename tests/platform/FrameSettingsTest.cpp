// Frame settings are stored, whether or not a window exists.

#include <gtest/gtest.h>

#include "ofFrameSettings.h"

// Sets frame options through the global setters and reads them back from the one shared settings
// record. That record outlives each test, so every test first sets the values it relies on. The
// last test feeds the stored period into the wait calculation, with clock readings passed as
// numbers so that nothing sleeps.
TEST(FrameSettings, FramePeriodIsTruncatedToWholeMilliseconds) {
    struct Case {
        int rate;
        bool capped;
        int64_t period;
    };
    // The period is 1000 / rate without its fraction: 7 gives 142, not 143, and 2000 gives 0 while
    // still counting as capped. Rate 0 means no cap, and its period is not checked.
    const Case cases[] = {
        {60, true, 16}, {30, true, 33}, {7, true, 142}, {1, true, 1000},
        {1000, true, 1}, {2000, true, 0}, {0, false, 0},
    };
    for (const Case& c : cases) {
        ofSetFrameRate(c.rate);
        EXPECT_EQ(ofGetFrameSettings().capped, c.capped) << "rate " << c.rate;
        if (c.capped) {
            EXPECT_EQ(ofGetFrameSettings().framePeriodMillis, c.period) << "rate " << c.rate;
        }
    }
}

TEST(FrameSettings, BackgroundIsStoredOnTheUnitScaleWithOpaqueAlpha) {
    ofBackground(120, 0, 255);
    const float* bg = ofGetFrameSettings().background;
    EXPECT_FLOAT_EQ(bg[0], 120.0f / 255.0f);
    EXPECT_FLOAT_EQ(bg[1], 0.0f);
    EXPECT_FLOAT_EQ(bg[2], 1.0f);
    EXPECT_FLOAT_EQ(bg[3], 1.0f);
}

TEST(FrameSettings, VerticalSyncIsRemembered) {
    ofSetVerticalSync(true);
    EXPECT_TRUE(ofGetFrameSettings().verticalSyncRequested);
    EXPECT_TRUE(ofGetFrameSettings().verticalSync);
    ofSetVerticalSync(false);
    EXPECT_FALSE(ofGetFrameSettings().verticalSync);
}

TEST(FrameSettings, IdleWaitFollowsTheCapAlgorithm) {
    ofSetFrameRate(60);  // period 16 ms
    const ofFrameSettings& capped = ofGetFrameSettings();
    struct Case {
        int frameNum;
        uint64_t mark, now, wait;
    };
    // With d = now - mark, the wait is 16 - d, so 5 ms gone leaves 11. The numbers are unsigned,
    // so for d = 17 a plain subtraction would wrap to a huge wait instead of 0.
    const Case cases[] = {
        {0, 1000, 1000, 0},  // nothing shown yet: never wait
        {0, 0, 5, 0},
        {1, 1000, 1000, 16},  // d = 0
        {1, 1000, 1005, 11},
        {5, 1000, 1016, 0},   // d equals the period: a sleep of 0
        {5, 1000, 1017, 0},   // d beyond the period: no wait
        {5, 1000, 1500, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ofFrameWaitMillis(capped, c.frameNum, c.mark, c.now), c.wait)
            << "frame " << c.frameNum << " mark " << c.mark << " now " << c.now;
    }
    // The same frame and times would give 16 under the cap of 60; without a cap there is no wait.
    ofSetFrameRate(0);
    EXPECT_EQ(ofFrameWaitMillis(ofGetFrameSettings(), 5, 1000, 1000), 0u);
}
