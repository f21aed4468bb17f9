#pragma once
// TestWindow: a program's window on the test's X display (the monitor's,
// the panel's): found, moved on screen, resized, photographed through Xlib
// at its current size and driven with real input through xdotool (XTest
// events, as a user's mouse and keyboard would give them).
//
// The display is the one in $DISPLAY (the private Xvfb server of with-xvfb,
// which runs no window manager, so the program's window is the only
// viewable top-level one). The connection is closed by the destructor.

#include <chrono>
#include <memory>
#include <string>

#include "Picture.h"

class TestWindow {
public:
    TestWindow();  // throws std::runtime_error without a display
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    // Waits up to `timeout` for a viewable top-level window, of `width` by
    // `height` pixels unless they are 0, and moves it to the screen's
    // top-left corner, so all of it can be photographed (freeglut places a
    // new window partly off screen). False if none appears.
    bool find(std::chrono::milliseconds timeout, int width = 0, int height = 0);

    // Waits up to `timeout` for the window to be width by height.
    bool waitForSize(int width, int height, std::chrono::milliseconds timeout) const;
    // Asks the server for a new size (as a user's drag of the frame would).
    void resize(int width, int height) const;

    int width() const;
    int height() const;
    std::string title() const;  // the window's name as the server has it
    // The window's content at its current size.
    Picture grab() const;

    // Real input, in window pixels; each true on success. The pointer is
    // moved first for every action, and the move waits until the server has
    // done it, so the events land where asked.
    bool click(int x, int y) const;  // left button down and up at (x, y)
    bool drag(int fromX, int fromY, int toX, int toY) const;  // left button held
    bool pressEscape(int x, int y) const;  // with the pointer at (x, y)
    // A key by its X name (Page_Down, Return, BackSpace...), and text typed
    // character by character, with the pointer at (x, y).
    bool pressKey(int x, int y, const std::string& name) const;
    bool type(int x, int y, const std::string& text) const;
    // One step of the wheel at (x, y), down (towards the user) or up.
    bool wheel(int x, int y, bool down) const;

private:
    bool moveTo(int x, int y) const;
    void size(int& width, int& height) const;

    struct Connection;
    std::unique_ptr<Connection> x_;
    unsigned long window_ = 0;
};
