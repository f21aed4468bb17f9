#pragma once
// The window frame over freeglut and OpenGL.
//
// setupOpenGL creates a double-buffered RGBA window with alpha and depth
// buffers and an empty title. runAppViaInfiniteLoop then:
//   1. makes the application the current one;
//   2. registers the exit path with std::atexit: onExit, then delete the
//      application through its virtual destructor;
//   3. attaches the input and repaint callbacks, and makes a close request and
//      the loss of the window (its destruction, or of the display connection)
//      end the process with std::exit(0);
//   4. resets the elapsed-time reference, so time read in onSetup is near 0;
//   5. calls onSetup, then onUpdate;
//   6. runs the event loop, which never returns.
//
// Idle step (the loop has nothing else to do): if a frame-rate cap is set and
// at least one frame has been shown, wait until the frame period has passed
// since the mark (no wait if it already has); set the mark to now; onUpdate;
// request a repaint. Input that arrives during the wait is delivered to its
// hooks at once, and the wait then goes on to the same end, so a click
// reaches the very next update and updates still start a full period apart.
//
// Display step: apply a changed vertical-sync setting; clear to the background
// colour; set up pixel coordinates (origin top-left, y downward, one unit per
// pixel); onDraw; swap buffers; the frame count goes up by 1.
//
// With kept frames (ofKeepFrames) where the display offers presenting by
// copy (ofCopyPresenter.h), the step differs from the second frame on: a
// frame is kept (not cleared; onDraw clears and redraws the areas that
// changed with ofClearArea) unless it is the first with the setting, the
// window was resized, or a copy was refused; a kept frame is shown by
// copying the bounding rectangle of the cleared areas (nothing when none was
// cleared). A whole frame is cleared and shown by copying the whole window.
// After a resize or a refused copy the buffers are swapped before the frame
// is drawn, so that the back buffer takes the window's new size (it holds
// the frame on screen, so the swap shows nothing new). An exposed window
// gets the whole back buffer copied with the next frame. Vertical sync does
// not apply to copies; the frame-rate cap paces them.
//
// Size and title: the window is resizable by the user; every size change
// (the user's, or one asked for with setWindowShape) reaches
// onWindowResized before the next display step, which then draws in the new
// size. The title stays empty unless setWindowTitle sets one.
//
// Input: mouse events are dropped while the frame count is 0. A button press
// calls onMousePressed(x, y, button); a release calls onMouseReleased(x, y,
// button) and then onMouseReleased(); both set the button in use, which
// onMouseDragged reports (0 before any delivered button event). Keys go to
// onKeyPressed / onKeyReleased as 0..255 for characters and GLUT's code + 256
// for special keys. Escape (27) ends the process with std::exit(0) once
// onKeyPressed has returned, unless ofSetEscapeQuits(false) was called.
//
// Only one window can exist per process (GLUT delivers its callbacks to plain
// functions, which reach the window through one pointer).

#include <cstdint>
#include <memory>

#include "ofAppBaseWindow.h"
#include "ofBaseApp.h"
#include "ofCopyPresenter.h"

class ofAppGlutWindow : public ofAppBaseWindow {
public:
    // A window object with nothing on screen yet.
    ofAppGlutWindow() = default;
    ofAppGlutWindow(const ofAppGlutWindow&) = delete;
    ofAppGlutWindow& operator=(const ofAppGlutWindow&) = delete;

    void setupOpenGL(int width, int height, int mode) override;
    void runAppViaInfiniteLoop(ofBaseApp* app) override;
    int getFrameNum() const override { return frameNum; }
    int getWidth() const override { return width; }
    int getHeight() const override { return height; }
    void setWindowShape(int width, int height) override;
    void setWindowTitle(const std::string& title) override;
    bool isFrameKept() const override { return frameKept; }
    void clearArea(int x, int y, int width, int height) override;

private:
    static void exitPath();
    static void idle();
    static void display();
    static void reshape(int width, int height);
    static void mouse(int button, int state, int x, int y);
    static void motion(int x, int y);
    static void passiveMotion(int x, int y);
    static void keyboard(unsigned char key, int x, int y);
    static void keyboardUp(unsigned char key, int x, int y);
    static void special(int key, int x, int y);
    static void specialUp(int key, int x, int y);
    static void close();
    static bool waitForInput(uint64_t ms);

    void applyVerticalSync();
    bool keeping();
    void present(bool keep);

    std::unique_ptr<ofBaseApp> app;
    int width = 0;
    int height = 0;
    int frameNum = 0;
    int buttonInUse = 0;
    uint64_t mark = 0;  // elapsed ms at the start of the latest idle step
    bool syncApplied = false;
    bool syncOn = false;

    // Kept frames.
    ofCopyPresenter presenter;
    bool presenterTried = false;
    bool keptBefore = false;   // the previous frame was drawn with the setting on
    bool frameKept = false;    // the frame being drawn started from the last one
    bool swapNext = true;      // the back buffer may not have the window's size
    bool wholeNext = true;     // the back buffer does not hold the last frame
    bool copyAllNext = false;  // the window was exposed
    int changedLeft = 0, changedTop = 0, changedRight = 0, changedBottom = 0;  // empty when equal
};
