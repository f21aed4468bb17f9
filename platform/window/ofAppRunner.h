#pragma once
// Program entry services: set up the window, run the application, and the
// frame settings an application uses from its hooks.
//
//   int main() {
//       ofAppGlutWindow window;
//       ofSetupOpenGL(&window, 800, 300, OF_WINDOW);
//       ofRunApp(new testApp());  // never returns
//   }

#include <string>

#include "ofAppBaseWindow.h"
#include "ofFrameSettings.h"

class ofBaseApp;

// Makes `window` the frame and creates it: `width` by `height` pixels in
// `mode` (OF_WINDOW, OF_FULLSCREEN or OF_GAME_MODE). The window object must
// outlive the run.
void ofSetupOpenGL(ofAppBaseWindow* window, int width, int height, int mode);

// Runs `app` in the window set up by ofSetupOpenGL, taking ownership of it.
// Does not return: the process ends through the exit path. Without a window
// it logs an error, deletes `app` and returns.
void ofRunApp(ofBaseApp* app);

// The number of completed display steps (0 before the first, and without a
// window).
int ofGetFrameNum();

// The window's size in pixels now (0 without a window); see
// ofAppBaseWindow.h.
int ofGetWidth();
int ofGetHeight();

// Asks for a new window size (nothing without a window); the application
// hears when it is taken through onWindowResized.
void ofSetWindowShape(int width, int height);

// Sets the window's title (nothing without a window).
void ofSetWindowTitle(const std::string& title);

// Ends the run through the exit path, as a close request does (onExit, the
// application deleted), with status 0. For an application that handles
// escape itself (ofSetEscapeQuits).
void ofExit();

// Kept frames (ofKeepFrames). In the draw hook: whether this frame starts
// from the previous frame's pixels (false on a whole frame: the window was
// cleared, so draw everything; always false with kept frames off, where the
// display cannot keep them, and without a window).
bool ofIsFrameKept();

// In the draw hook: clears the area from window pixel (x, y), w by h
// (clipped to the window), to the background colour (the colour buffer
// only: the kit's drawing uses no depth), and marks it to be shown with
// this frame. Shapes collected before it are drawn first, so
// clear an area before drawing into it. On a kept frame only the areas
// cleared this way reach the screen (all of them, as one rectangle that
// holds them); on a whole frame it just clears.
void ofClearArea(int x, int y, int w, int h);
