#pragma once
// MonitorWindow: the monitor's window on the test's X display, found, moved
// and photographed through Xlib, and driven with real input through xdotool
// (XTest events, as a user's mouse and keyboard would give them).
//
// The display is the one in $DISPLAY (the private Xvfb server of with-xvfb,
// which runs no window manager). The connection is closed by the destructor.

#include <chrono>
#include <memory>
#include <string>

#include "Picture.h"

class MonitorWindow {
public:
    static constexpr int WIDTH = 800, HEIGHT = 300;

    // Opens the display; throws std::runtime_error if there is none. The
    // window looked for is `height` pixels high (a monitor whose column
    // needs more than 300).
    explicit MonitorWindow(int height = HEIGHT);
    ~MonitorWindow();
    MonitorWindow(const MonitorWindow&) = delete;
    MonitorWindow& operator=(const MonitorWindow&) = delete;

    // Waits up to `timeout` for a viewable top-level window of 800 by
    // height() pixels (the only one on the private server) and moves it to the
    // screen's top-left corner, so all of it can be photographed (the window
    // is first placed partly off screen). False if none appears.
    bool find(std::chrono::milliseconds timeout);

    // The window's content, 800 by height() pixels.
    Picture grab() const;
    int height() const { return height_; }

    // Real input through xdotool, in window pixels; each true on success.
    // The pointer is moved first for every action, and the move waits until
    // the server has done it, so the events land where asked.
    bool click(int x, int y) const;           // left button down and up at (x, y)
    bool drag(int fromX, int fromY, int toX, int toY) const;  // left button held
    bool pressEscape() const;                 // with the pointer inside the window

private:
    bool moveTo(int x, int y) const;

    struct Connection;
    std::unique_ptr<Connection> x_;
    unsigned long window_ = 0;
    int height_;
};
