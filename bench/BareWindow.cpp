// bare-window: the monitor's window and frame settings with nothing drawn.
//
// The same window set-up as firmata-monitor (800 by 300, windowed, vertical
// sync on, 60 frames per second, grey 120 background), and every frame only
// the frame's own clear and buffer swap. It is the floor that the monitor's
// CPU use is measured against (bench/cpu-ratio): what remains above it is the
// cost of the monitor's drawing and board exchange. Escape or closing the
// window ends it, like the monitor.

#include <cstdlib>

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

int main(int argc, char** argv) {
    const int width = argc == 3 ? std::atoi(argv[1]) : 800, height = argc == 3 ? std::atoi(argv[2]) : 300;
    if (width <= 0 || height <= 0) return 64;
    ofAppGlutWindow window;
    ofSetupOpenGL(&window, width, height, OF_WINDOW);
    ofRunApp(new BareApp());
    return 0;
}
