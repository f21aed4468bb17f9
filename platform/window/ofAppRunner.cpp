/*
 * Forwards free functions to one window through a file-wide pointer that ofSetupOpenGL sets; until
 * then size and frame queries give 0 or false and requests do nothing.
 */
#include "ofAppRunner.h"

#include <cstdlib>

#include "ofBaseApp.h"
#include <firmata-client/ofLog.h>

namespace {
// The one frame of the process, set by ofSetupOpenGL.
ofAppBaseWindow* currentWindow = nullptr;
}  // namespace

void ofSetupOpenGL(ofAppBaseWindow* window, int width, int height, int mode) {
    // Stored before creation, so the functions below already reach the window during its set-up;
    // it is not owned here.
    currentWindow = window;
    window->setupOpenGL(width, height, mode);
}

void ofRunApp(ofBaseApp* app) {
    if (!currentWindow) {
        ofLog(OF_LOG_ERROR, "ofRunApp: no window; call ofSetupOpenGL first");
        delete app;
        return;
    }
    currentWindow->runAppViaInfiniteLoop(app);
}

int ofGetFrameNum() { return currentWindow ? currentWindow->getFrameNum() : 0; }

int ofGetWidth() { return currentWindow ? currentWindow->getWidth() : 0; }
int ofGetHeight() { return currentWindow ? currentWindow->getHeight() : 0; }

void ofSetWindowShape(int width, int height) {
    if (currentWindow) currentWindow->setWindowShape(width, height);
}

void ofSetWindowTitle(const std::string& title) {
    if (currentWindow) currentWindow->setWindowTitle(title);
}

// std::exit runs the atexit handlers without unwinding the stack, so a window local to main still
// exists when exitPath uses it.
void ofExit() { std::exit(0); }

bool ofIsFrameKept() { return currentWindow && currentWindow->isFrameKept(); }

void ofClearArea(int x, int y, int w, int h) {
    if (currentWindow) currentWindow->clearArea(x, y, w, h);
}
