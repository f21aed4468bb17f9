#include "ofAppGlutWindow.h"

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "ofDrawBatch.h"
#include "ofFrameSettings.h"
#include "ofGraphics.h"
#include "ofSwapInterval.h"
#include <firmata-client/ofTime.h>

namespace {
// The window that GLUT's callbacks act on.
ofAppGlutWindow* instance = nullptr;

// glutInit keeps pointers into its arguments, so they live for the process.
int glutArgc = 1;
char glutProgramName[] = "of-app";
char* glutArgv[] = {glutProgramName, nullptr};

// Losing the display connection means the window is gone (destroyed, or its
// client killed). Xlib's default handler exits with status 1; end the run the
// same way a close request does. The handler must not return.
int onDisplayLost(Display*) { std::exit(0); }
}  // namespace

void ofAppGlutWindow::setupOpenGL(int w, int h, int mode) {
    instance = this;
    width = w;
    height = h;
    glutInit(&glutArgc, glutArgv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_ALPHA | GLUT_DEPTH);
    if (mode == OF_GAME_MODE) {
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        glutGameModeString(size.c_str());
        glutEnterGameMode();
    } else {
        glutInitWindowSize(w, h);
        glutCreateWindow("");
        if (mode == OF_FULLSCREEN) glutFullScreen();
    }
    XSetIOErrorHandler(onDisplayLost);
}

void ofAppGlutWindow::setWindowShape(int w, int h) {
    if (instance == this && w > 0 && h > 0) glutReshapeWindow(w, h);
}

void ofAppGlutWindow::setWindowTitle(const std::string& title) {
    if (instance == this) glutSetWindowTitle(title.c_str());
}

void ofAppGlutWindow::runAppViaInfiniteLoop(ofBaseApp* newApp) {
    app.reset(newApp);
    std::atexit(exitPath);

    glutIdleFunc(idle);
    glutDisplayFunc(display);
    glutReshapeFunc(reshape);
    glutMouseFunc(mouse);
    glutMotionFunc(motion);
    glutPassiveMotionFunc(passiveMotion);
    glutKeyboardFunc(keyboard);
    glutKeyboardUpFunc(keyboardUp);
    glutSpecialFunc(special);
    glutSpecialUpFunc(specialUp);
    // A close request runs close(); should freeglut destroy the window some
    // other way, its own exit action ends the process with status 0 as well.
    glutCloseFunc(close);
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_EXIT);

    ofResetElapsedTimeCounter();
    app->onSetup();
    app->onUpdate();
    glutMainLoop();
}

// Runs from std::exit. The application is released before its hooks run, so
// an onExit that calls exit again cannot delete it twice.
void ofAppGlutWindow::exitPath() {
    if (!instance || !instance->app) return;
    std::unique_ptr<ofBaseApp> leaving = std::move(instance->app);
    leaving->onExit();
}

// Waits up to `ms` milliseconds for the display connection to have something
// to deliver; true when it has. Without a connection it just sleeps.
bool ofAppGlutWindow::waitForInput(uint64_t ms) {
    Display* display = glXGetCurrentDisplay();
    if (!display) {
        ofSleepMillis(ms);
        return false;
    }
    if (XPending(display) > 0) return true;
    pollfd p{ConnectionNumber(display), POLLIN, 0};
    return ::poll(&p, 1, int(ms)) > 0;
}

void ofAppGlutWindow::idle() {
    ofAppGlutWindow& w = *instance;
    if (!w.app) return;
    // The frame-rate wait. Sleeping it through would hold a click that
    // arrives meanwhile until after this update, costing it a whole frame on
    // its way to the board. So the wait hands control back to the event loop
    // when input arrives; the loop delivers it to the hooks and calls this
    // step again, which waits out what is left of the same period (measured
    // from the same mark) before it updates.
    const uint64_t wait = ofFrameWaitMillis(ofGetFrameSettings(), w.frameNum, w.mark, ofGetElapsedTimeMillis());
    if (wait > 0 && waitForInput(wait)) return;
    w.mark = ofGetElapsedTimeMillis();
    w.app->onUpdate();
    glutPostRedisplay();
}

void ofAppGlutWindow::display() {
    ofAppGlutWindow& w = *instance;
    if (!w.app) return;
    w.applyVerticalSync();

    // Shapes collected outside the draw hook go to the old buffer contents,
    // which the clear replaces, as if they had been drawn at once.
    ofFlushDrawing();
    const bool keep = w.keeping();
    if (keep && w.swapNext) {
        // The back buffer takes the window's new size only at a swap. It
        // holds the frame on screen, so swapping it before this frame is
        // drawn shows nothing new, and this frame is drawn at the new size.
        glutSwapBuffers();
        w.swapNext = false;
        w.wholeNext = true;
    }
    w.frameKept = keep && !w.wholeNext;
    w.changedLeft = w.changedTop = w.changedRight = w.changedBottom = 0;
    if (!w.frameKept) {
        const float* bg = ofGetFrameSettings().background;
        glClearColor(bg[0], bg[1], bg[2], bg[3]);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // One unit per pixel, origin at the top-left corner, y downward: the
    // mouse's convention. Depth 0 lies inside the -1..1 range.
    glViewport(0, 0, w.width, w.height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, w.width, w.height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    w.app->onDraw();
    ofFlushDrawing();
    w.present(keep);
    w.frameKept = false;
    ++w.frameNum;
}

// Whether this frame is drawn with kept frames; starts the presenter the
// first time they are asked for, and takes what it saw since the last frame.
bool ofAppGlutWindow::keeping() {
    if (!ofGetFrameSettings().keepFrames) {
        keptBefore = false;
        return false;
    }
    // The first frame is whole and swapped in any case; starting the
    // presenter (a second display connection) after it keeps it from
    // delaying the window's first picture.
    if (frameNum == 0) return false;
    if (!presenterTried) {
        presenterTried = true;
        presenter.start();
    }
    if (!presenter.active()) return false;
    // Frames swapped until now left the back buffer undefined, and of the
    // window's size.
    if (!keptBefore) {
        wholeNext = true;
        swapNext = false;
    }
    keptBefore = true;
    if (presenter.takeRefused()) swapNext = true;
    if (presenter.takeExposed()) copyAllNext = true;
    return true;
}

void ofAppGlutWindow::present(bool keep) {
    if (!keep) {
        glutSwapBuffers();
        return;
    }
    if (!frameKept || copyAllNext) {
        presenter.copy(0, 0, width, height, height);
        wholeNext = false;
        copyAllNext = false;
    } else if (changedRight > changedLeft) {
        presenter.copy(changedLeft, changedTop, changedRight - changedLeft, changedBottom - changedTop, height);
    }
}

void ofAppGlutWindow::clearArea(int x, int y, int w, int h) {
    // Clipped to the window: the copy may not reach beyond it.
    const int left = std::max(x, 0), top = std::max(y, 0);
    const int right = std::min(x + w, width), bottom = std::min(y + h, height);
    if (right <= left || bottom <= top || !ofHasDrawingContext()) return;
    ofFlushDrawing();
    const float* bg = ofGetFrameSettings().background;
    glClearColor(bg[0], bg[1], bg[2], bg[3]);
    glEnable(GL_SCISSOR_TEST);
    glScissor(left, height - bottom, right - left, bottom - top);
    // Colour only: the kit draws without depth, and clearing the depth
    // buffer too made Mesa's software renderer take a much slower path
    // (about a third more of the panel's CPU on two cores).
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    if (changedRight <= changedLeft) {
        changedLeft = left, changedTop = top, changedRight = right, changedBottom = bottom;
        return;
    }
    changedLeft = std::min(changedLeft, left);
    changedTop = std::min(changedTop, top);
    changedRight = std::max(changedRight, right);
    changedBottom = std::max(changedBottom, bottom);
}

void ofAppGlutWindow::applyVerticalSync() {
    const ofFrameSettings& settings = ofGetFrameSettings();
    if (!settings.verticalSyncRequested) return;
    if (syncApplied && syncOn == settings.verticalSync) return;
    ofSetSwapInterval(settings.verticalSync);
    syncApplied = true;
    syncOn = settings.verticalSync;
}

void ofAppGlutWindow::reshape(int width, int height) {
    ofAppGlutWindow& w = *instance;
    w.width = width;
    w.height = height;
    // With kept frames the back buffer takes the new size at a swap.
    w.swapNext = true;
    if (w.app) w.app->onWindowResized(width, height);
}

void ofAppGlutWindow::mouse(int button, int state, int x, int y) {
    ofAppGlutWindow& w = *instance;
    if (!w.app || w.frameNum == 0) return;
    w.buttonInUse = button;
    if (state == GLUT_DOWN) {
        w.app->onMousePressed(x, y, button);
    } else {
        w.app->onMouseReleased(x, y, button);
        w.app->onMouseReleased();
    }
}

void ofAppGlutWindow::motion(int x, int y) {
    ofAppGlutWindow& w = *instance;
    if (w.app && w.frameNum != 0) w.app->onMouseDragged(x, y, w.buttonInUse);
}

void ofAppGlutWindow::passiveMotion(int x, int y) {
    ofAppGlutWindow& w = *instance;
    if (w.app && w.frameNum != 0) w.app->onMouseMoved(x, y);
}

void ofAppGlutWindow::keyboard(unsigned char key, int, int) {
    ofAppGlutWindow& w = *instance;
    if (!w.app) return;
    w.app->onKeyPressed(key);
    if (key == 27 && ofGetFrameSettings().escapeQuits) std::exit(0);
}

void ofAppGlutWindow::keyboardUp(unsigned char key, int, int) {
    if (instance->app) instance->app->onKeyReleased(key);
}

void ofAppGlutWindow::special(int key, int, int) {
    if (instance->app) instance->app->onKeyPressed(key + 256);
}

void ofAppGlutWindow::specialUp(int key, int, int) {
    if (instance->app) instance->app->onKeyReleased(key + 256);
}

void ofAppGlutWindow::close() {
    // On the way out already (the exit path has released the application):
    // freeglut destroys the window from its own exit handler, and a second
    // exit would replace the status the program ends with.
    if (!instance || !instance->app) return;
    std::exit(0);
}
