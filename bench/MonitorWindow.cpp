/*
 * Drives and samples another program's window over one X connection. A successful find() has to
 * come first, because it stores the window id that clicks, moves and pixel reads use. Clicks and
 * keys are injected at the server through XTest, so they go wherever the pointer or the keyboard
 * focus is.
 */
#include "MonitorWindow.h"

#include <stdexcept>
#include <thread>

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

MonitorWindow::MonitorWindow() : display_(XOpenDisplay(nullptr)) {
    if (!display_) throw std::runtime_error("cannot open the X display");
}

MonitorWindow::~MonitorWindow() { XCloseDisplay(display_); }

bool MonitorWindow::find(int width, int height, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
            // Only direct children of the root are compared, and the first match ends the scan.
            for (unsigned i = 0; i < count && !window_; ++i) {
                XWindowAttributes a;
                if (XGetWindowAttributes(display_, children[i], &a) && a.width == width && a.height == height &&
                    a.map_state == IsViewable) {
                    window_ = children[i];
                }
            }
            if (children) XFree(children);
        }
        if (window_) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void MonitorWindow::moveTo(int x, int y) {
    int rootX = 0, rootY = 0;
    Window child;
    // XTest takes root coordinates, so the position is translated on every call and stays right
    // after placeAt().
    XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(display_, -1, rootX, rootY, CurrentTime);
}

void MonitorWindow::placeAt(int x, int y) {
    XMoveWindow(display_, window_, x, y);
    XSync(display_, False);
}

void MonitorWindow::press(int x, int y) {
    moveTo(x, y);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    // Sends the motion and the button request out of Xlib's buffer together and waits until the
    // server has processed them.
    XSync(display_, False);
}

void MonitorWindow::release(int x, int y) {
    moveTo(x, y);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XSync(display_, False);
}

void MonitorWindow::key(const char* keysym) {
    const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(keysym));
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XSync(display_, False);
}

bool MonitorWindow::anyWhiteAround(int x, int y, int r) {
    // With r = 2 this reads 5 x 5 pixels from (x - 2, y - 2). The square must lie inside the
    // window, or XGetImage raises an X error.
    const unsigned side = unsigned(2 * r + 1);
    XImage* image = XGetImage(display_, window_, x - r, y - r, side, side, AllPlanes, ZPixmap);
    if (!image) return false;
    bool white = false;
    for (unsigned j = 0; j < side && !white; ++j) {
        for (unsigned i = 0; i < side && !white; ++i) {
            const unsigned long p = XGetPixel(image, int(i), int(j));
            // Reads red, green and blue from bits 16-23, 8-15 and 0-7; all three must exceed 200,
            // so 0xC9C9C9 counts as white and 0xFFFF00 does not.
            white = ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) > 200;
        }
    }
    XDestroyImage(image);
    return white;
}
