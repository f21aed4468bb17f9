#pragma once
// The application base class. An application derives from it and overrides
// the hooks it needs; the frame (ofAppGlutWindow) calls them, all on the main
// thread and one at a time. Every default body does nothing.
//
// When the frame calls each hook:
//   onSetup           once, before the event loop starts
//   onUpdate          once right after onSetup, then at every idle step
//   onDraw            at every display step, with the window cleared to the
//                     background colour and pixel coordinates set up (with
//                     kept frames, ofKeepFrames, a kept frame is not cleared:
//                     ofIsFrameKept tells)
//   onExit            once, when the process ends through the exit path
//                     (escape, a close request or the window's destruction);
//                     the frame then deletes the application
//   onWindowResized   whenever the window's size changes
//   onKeyPressed      a key goes down: characters as 0..255, special keys as
//                     GLUT's code + 256
//   onKeyReleased     a key goes up, coded the same way
//   onMouseMoved      the pointer moves with no button down
//   onMouseDragged    the pointer moves with a button down; button is the
//                     button of the latest delivered button event (0 before any)
//   onMousePressed    a button goes down (GLUT numbers: 0 left, 1 middle, 2 right;
//                     a wheel step up is a press and release of 3, down of 4)
//   onMouseReleased   a button goes up: the (x, y, button) form first, then
//                     the form without arguments
//   onAudioIn/Out     only while a sound stream runs (never in this program)
// Mouse events are dropped until the first display step has completed.
// Mouse coordinates are window pixels from the top-left corner, y downward,
// unclamped.
//
// The slot order below is part of the interface: keep it.

class ofBaseApp {
public:
    virtual ~ofBaseApp() = default;

    virtual void onSetup() {}
    virtual void onUpdate() {}
    virtual void onDraw() {}
    virtual void onExit() {}

    virtual void onWindowResized(int width, int height) { (void)width, (void)height; }

    virtual void onKeyPressed(int key) { (void)key; }
    virtual void onKeyReleased(int key) { (void)key; }

    virtual void onMouseMoved(int x, int y) { (void)x, (void)y; }
    virtual void onMouseDragged(int x, int y, int button) { (void)x, (void)y, (void)button; }
    virtual void onMousePressed(int x, int y, int button) { (void)x, (void)y, (void)button; }
    virtual void onMouseReleased() {}
    virtual void onMouseReleased(int x, int y, int button) { (void)x, (void)y, (void)button; }

    virtual void onAudioIn(float* input, int bufferSize, int channelCount) {
        (void)input, (void)bufferSize, (void)channelCount;
    }
    virtual void onAudioOut(float* output, int bufferSize, int channelCount) {
        (void)output, (void)bufferSize, (void)channelCount;
    }
};
