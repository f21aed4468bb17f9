#pragma once
// Frame settings: vertical sync, the frame-rate cap, the background colour,
// kept frames and what escape does.
//
// Each setter only stores its setting, so it is safe at any time, also before
// a window exists; the frame reads the settings at every step and applies
// them (vertical sync at the next buffer swap, the cap at the next idle step,
// the background at the next clear).

#include <cstdint>

// Vertical sync on or off. Takes effect only where the driver offers control
// of the swap interval; otherwise it does nothing and reports nothing.
void ofSetVerticalSync(bool on);

// Frame-rate cap in frames per second: f other than 0 sets a frame period of
// 1000 / f milliseconds, truncated toward zero (60 gives 16 ms); 0 removes the
// cap, so the idle step never waits.
void ofSetFrameRate(int framesPerSecond);

// Background colour from red, green, blue on a 0..255 scale, stored as
// r / 255, g / 255, b / 255 with alpha 1 and used by every later clear.
void ofBackground(int r, int g, int b);

// Kept frames on or off (off by default). On, where the display can show a
// frame by copying part of the back buffer (see ofCopyPresenter.h), the
// back buffer keeps each frame's pixels for the next: the draw hook may draw
// only what changed, each changed area first cleared with ofClearArea
// (ofAppRunner.h), and only those areas reach the screen. ofIsFrameKept
// tells the draw hook which frame it has; where the display cannot keep
// frames every frame is whole, as with the setting off.
void ofKeepFrames(bool on);

// Whether the escape key ends the run (on by default): off, escape reaches
// onKeyPressed as any other key and the application decides, ending the run
// with ofExit (ofAppRunner.h) when it means to quit.
void ofSetEscapeQuits(bool on);

// The read side, for the frame.
struct ofFrameSettings {
    bool verticalSyncRequested = false;  // whether ofSetVerticalSync was called
    bool verticalSync = false;
    bool capped = false;
    int64_t framePeriodMillis = 0;        // meaningful when capped
    float background[4] = {0, 0, 0, 1};  // black until set
    bool keepFrames = false;
    bool escapeQuits = true;
};
const ofFrameSettings& ofGetFrameSettings();

// The frame-rate cap's wait for an idle step at elapsed millisecond `now`:
// none without a cap or while `frameNum` (completed display steps) is 0;
// otherwise, with d = now - mark (the mark being the elapsed milliseconds at
// the start of the previous idle step), the period minus d if d is at most the
// period, and none if d is greater.
uint64_t ofFrameWaitMillis(const ofFrameSettings& settings, int frameNum, uint64_t mark, uint64_t now);
