// Without a window (and so without a GL context) every platform call that an
// application makes from its hooks is harmless, so application code can be
// tested in-process.

#include <gtest/gtest.h>

#include "ofAppRunner.h"
#include "ofBaseApp.h"
#include "ofBitmapFont.h"
#include "ofGraphics.h"

TEST(NoWindow, SettingsAndDrawingDoNothing) {
    ofSetVerticalSync(true);
    ofSetFrameRate(60);
    ofBackground(120, 120, 120);
    ofSetColor(255, 255, 255);
    ofSetHexColor(0);
    ofFill();
    ofRect(20, 30, 100, 100);
    ofNoFill();
    ofRect(20, 30, 100, 100);
    ofLine(20, 30, 120, 130);
    ofDrawBitmapString("Pin 48 OUTPUT", 20, 20);
    ofFlushDrawing();
    EXPECT_FALSE(ofHasDrawingContext());
    EXPECT_EQ(ofGetFrameNum(), 0);
}

TEST(NoWindow, RunWithoutWindowReportsAndReleasesTheApplication) {
    struct App : ofBaseApp {
        bool* destroyed;
        explicit App(bool* d) : destroyed(d) {}
        ~App() override { *destroyed = true; }
    };
    bool destroyed = false;
    testing::internal::CaptureStdout();
    ofRunApp(new App(&destroyed));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "OF_ERROR: ofRunApp: no window; call ofSetupOpenGL first\n");
    EXPECT_TRUE(destroyed);
}
