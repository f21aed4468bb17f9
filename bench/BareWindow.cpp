// bare-window: the monitor's window and frame settings with nothing drawn.
//
// The same window set-up as firmata-monitor (800 by 300, windowed, vertical
// sync on, 60 frames per second, grey 120 background), and every frame only
// the frame's own clear and buffer swap. It is the floor that the monitor's
// CPU use is measured against (bench/cpu-ratio): what remains above it is the
// cost of the monitor's drawing and board exchange. Escape or closing the
// window ends it, like the monitor.

#include "ofAppGlutWindow.h"
#include "ofAppRunner.h"
#include "ofBaseApp.h"

namespace {
class BareApp : public ofBaseApp {
public:
    void onSetup() override {
        ofSetVerticalSync(true);
        ofSetFrameRate(60);
        ofBackground(120, 120, 120);
    }
};
}  // namespace

int main() {
    ofAppGlutWindow window;
    ofSetupOpenGL(&window, 800, 300, OF_WINDOW);
    ofRunApp(new BareApp());
    return 0;
}
