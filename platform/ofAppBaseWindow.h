#pragma once
// The window frame interface: what the runner (ofAppRunner.h) needs of a
// window. ofAppGlutWindow is the one implementation.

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
};
