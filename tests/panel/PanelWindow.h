#pragma once
// PanelWindow: the panel's window on the test's X display, at whatever size
// the panel gives it: found, moved on screen, resized, photographed through
// Xlib and driven with real input through xdotool.
//
// The display is the one in $DISPLAY (the private Xvfb server of with-xvfb,
// which runs no window manager, so the only viewable top-level window is
// the panel's). The connection is closed by the destructor.

#include <chrono>
#include <memory>
#include <string>

#include "Picture.h"

class PanelWindow {
public:
    PanelWindow();  // throws std::runtime_error without a display
    ~PanelWindow();
    PanelWindow(const PanelWindow&) = delete;
    PanelWindow& operator=(const PanelWindow&) = delete;

    // Waits up to `timeout` for a viewable top-level window and moves it to
    // the screen's top-left corner. False if none appears.
    bool find(std::chrono::milliseconds timeout);

    // Waits up to `timeout` for the window to be width by height.
    bool waitForSize(int width, int height, std::chrono::milliseconds timeout) const;
    // Asks the server for a new size (as a user's drag of the frame would).
    void resize(int width, int height) const;

    int width() const;
    int height() const;
    // The window's content at its current size.
    Picture grab() const;

    // Real input, in window pixels; each true on success.
    bool click(int x, int y) const;
    bool drag(int fromX, int fromY, int toX, int toY) const;
    bool pressEscape() const;  // with the pointer inside the window

private:
    bool moveTo(int x, int y) const;
    void size(int& width, int& height) const;

    struct Connection;
    std::unique_ptr<Connection> x_;
    unsigned long window_ = 0;
};
