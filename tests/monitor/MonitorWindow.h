#pragma once
// MonitorWindow: the monitor's window on the test's X display (a TestWindow
// of the monitor's size), found, moved and photographed through Xlib, and
// driven with real input through xdotool.

#include <chrono>

#include "Picture.h"
#include "TestWindow.h"

class MonitorWindow {
public:
    static constexpr int WIDTH = 800, HEIGHT = 300;

    // Opens the display; throws std::runtime_error if there is none. The
    // window looked for is `height` pixels high (a monitor whose column
    // needs more than 300).
    explicit MonitorWindow(int height = HEIGHT) : height_(height) {}

    // Waits up to `timeout` for a viewable top-level window of 800 by
    // height() pixels (the only one on the private server) and moves it to the
    // screen's top-left corner, so all of it can be photographed (the window
    // is first placed partly off screen). False if none appears.
    bool find(std::chrono::milliseconds timeout) { return window_.find(timeout, WIDTH, height_); }

    // The window's content, 800 by height() pixels.
    Picture grab() const { return window_.grab(); }
    int height() const { return height_; }

    // Real input through xdotool, in window pixels; each true on success.
    // The pointer is moved first for every action, and the move waits until
    // the server has done it, so the events land where asked.
    bool click(int x, int y) const { return window_.click(x, y); }  // left button down and up at (x, y)
    bool drag(int fromX, int fromY, int toX, int toY) const {       // left button held
        return window_.drag(fromX, fromY, toX, toY);
    }
    bool pressEscape() const { return window_.pressEscape(WIDTH / 2, HEIGHT - 20); }  // pointer inside

private:
    TestWindow window_;
    int height_;
};
