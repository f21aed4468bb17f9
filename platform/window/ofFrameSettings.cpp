#include "ofFrameSettings.h"

namespace {
ofFrameSettings& settings() {
    static ofFrameSettings s;
    return s;
}
}  // namespace

const ofFrameSettings& ofGetFrameSettings() { return settings(); }

void ofSetVerticalSync(bool on) {
    settings().verticalSyncRequested = true;
    settings().verticalSync = on;
}

void ofSetFrameRate(int framesPerSecond) {
    ofFrameSettings& s = settings();
    s.capped = framesPerSecond != 0;
    // Integer division truncates toward zero exactly; 1.0 / f * 1000 in
    // floating point can land just below a whole number.
    s.framePeriodMillis = s.capped ? 1000 / framesPerSecond : 0;
}

void ofBackground(int r, int g, int b) {
    ofFrameSettings& s = settings();
    s.background[0] = float(r) / 255.0f;
    s.background[1] = float(g) / 255.0f;
    s.background[2] = float(b) / 255.0f;
    s.background[3] = 1.0f;
}

void ofKeepFrames(bool on) { settings().keepFrames = on; }

void ofSetEscapeQuits(bool on) { settings().escapeQuits = on; }

uint64_t ofFrameWaitMillis(const ofFrameSettings& settings, int frameNum, uint64_t mark, uint64_t now) {
    if (!settings.capped || frameNum == 0) return 0;
    // The clock is monotonic, so now >= mark unless the elapsed-time
    // reference was moved since; count that as no time passed.
    const int64_t d = now >= mark ? int64_t(now - mark) : 0;
    return d <= settings.framePeriodMillis ? uint64_t(settings.framePeriodMillis - d) : 0;
}
