#pragma once
// The window frame interface: what the runner (ofAppRunner.h) needs of a
// window. ofAppGlutWindow is the one implementation.

#include <string>

class ofBaseApp;

// Window modes of setupOpenGL.
constexpr int OF_WINDOW = 0;      // a window of the given size
constexpr int OF_FULLSCREEN = 1;  // a window covering the screen
constexpr int OF_GAME_MODE = 2;   // exclusive game mode at the given size

class ofAppBaseWindow {
public:
    virtual ~ofAppBaseWindow() = default;

    // Creates the window: `width` by `height` pixels in `mode`. After this a
    // GL context exists and is current.
    virtual void setupOpenGL(int width, int height, int mode) = 0;

    // Runs `app` (taking ownership) until the process ends; does not return.
    virtual void runAppViaInfiniteLoop(ofBaseApp* app) = 0;

    // The number of completed display steps.
    virtual int getFrameNum() const = 0;

    // The window's size in pixels now: as set up, then as the user or
    // setWindowShape last made it (0 before setupOpenGL).
    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;

    // Asks for a new size; the window takes it when the display system
    // grants it, and the application hears of it through onWindowResized.
    virtual void setWindowShape(int width, int height) = 0;

    // The title the display system shows for the window (empty unless set).
    virtual void setWindowTitle(const std::string& title) = 0;

    // Kept frames (ofKeepFrames in ofFrameSettings.h): whether the frame
    // being drawn started from the previous frame's pixels, and clearing an
    // area of it to the background so that it is drawn anew and shown.
    virtual bool isFrameKept() const = 0;
    virtual void clearArea(int x, int y, int width, int height) = 0;
};
