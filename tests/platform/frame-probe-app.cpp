// frame-probe-app: a small application for the window tests. It reports every
// hook call as one line on standard output, so a test can check what the
// frame called, in which order and with which arguments.
//
//   frame-probe-app run FRAMES RATE   caps the frame rate at RATE, logs
//                                     "setup MS", "update MS FRAME" and
//                                     "draw MS FRAME", and ends through
//                                     std::exit(0) once FRAMES frames are shown
//   frame-probe-app input             logs the input hooks
//   frame-probe-app draw              draws the test scene of the screenshot test
//
// In the input and draw scenarios, onSetup prints "window XID" (the X window)
// and then waits for a line on standard input, so that the test can act on
// the window before the event loop starts; onUpdate prints "shown" once the
// first frame (input) or the third frame (draw) has been displayed.
// Every scenario logs "exit" from onExit and "destroyed" from the destructor.

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "ofAppGlutWindow.h"
#include "ofAppRunner.h"
#include "ofBitmapFont.h"
#include "ofGraphics.h"
#include "ofTime.h"

namespace {
void say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::putchar('\n');
    std::fflush(stdout);
}

class Probe : public ofBaseApp {
public:
    Probe(std::string scenario, int frames, int rate)
        : scenario(std::move(scenario)), frames(frames), rate(rate) {}
    ~Probe() override { say("destroyed"); }

    void onSetup() override {
        if (scenario == "run") {
            say("setup %llu", (unsigned long long)ofGetElapsedTimeMillis());
            ofSetFrameRate(rate);
            return;
        }
        ofSetVerticalSync(true);  // no swap control under Xvfb: must be harmless
        ofSetFrameRate(60);
        ofBackground(120, 120, 120);
        say("window %lu", (unsigned long)glXGetCurrentDrawable());
        std::string go;
        std::getline(std::cin, go);
        // Fetch whatever input the test produced meanwhile, so the event loop
        // meets it before its first display step.
        XSync(glXGetCurrentDisplay(), False);
    }

    void onUpdate() override {
        const int frame = ofGetFrameNum();
        if (scenario == "run") {
            say("update %llu %d", (unsigned long long)ofGetElapsedTimeMillis(), frame);
            if (frame >= frames) std::exit(0);
            return;
        }
        const int shownAt = scenario == "draw" ? 3 : 1;
        if (!shown && frame >= shownAt) {
            shown = true;
            say("shown");
        }
    }

    void onDraw() override {
        if (scenario == "run") say("draw %llu %d", (unsigned long long)ofGetElapsedTimeMillis(), ofGetFrameNum());
        if (scenario == "draw") drawScene();
    }

    // The scene the screenshot test checks pixel by pixel.
    static void drawScene() {
        ofFill();
        ofSetHexColor(0x204060);
        ofRect(20, 30, 100, 100);
        ofNoFill();
        ofSetColor(255, 255, 255);
        ofRect(150, 30, 100, 100);
        ofSetColor(255, 0, 0);
        ofLine(300, 30, 350, 80);
        ofSetColor(0, 255, 0);
        ofLine(300, 120, 360, 120);
        ofSetColor(255, 255, 0);
        ofDrawBitmapString("Ag|_W", 400, 60);
    }

    void onExit() override { say("exit"); }
    void onKeyPressed(int key) override { say("keyPressed %d", key); }
    void onKeyReleased(int key) override { say("keyReleased %d", key); }
    void onMouseMoved(int x, int y) override { say("mouseMoved %d %d", x, y); }
    void onMouseDragged(int x, int y, int b) override { say("mouseDragged %d %d %d", x, y, b); }
    void onMousePressed(int x, int y, int b) override { say("mousePressed %d %d %d", x, y, b); }
    void onMouseReleased(int x, int y, int b) override { say("mouseReleased %d %d %d", x, y, b); }
    void onMouseReleased() override { say("mouseReleased"); }

private:
    std::string scenario;
    int frames;
    int rate;
    bool shown = false;
};
}  // namespace

int main(int argc, char** argv) {
    const std::string scenario = argc > 1 ? argv[1] : "";
    if (scenario != "run" && scenario != "input" && scenario != "draw") {
        std::fprintf(stderr, "usage: frame-probe-app run FRAMES RATE | input | draw\n");
        return 2;
    }
    const int frames = argc > 2 ? std::atoi(argv[2]) : 0;
    const int rate = argc > 3 ? std::atoi(argv[3]) : 0;

    ofAppGlutWindow window;
    ofSetupOpenGL(&window, 640, 240, OF_WINDOW);
    // Time passes between set-up and run, so a test can tell that the run
    // resets the elapsed-time reference.
    ofSleepMillis(300);
    ofRunApp(new Probe(scenario, frames, rate));
    return 0;
}
