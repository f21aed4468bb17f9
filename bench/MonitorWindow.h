#pragma once
// MonitorWindow: the monitor's window as the meter sees it on the X server:
// found by its size (it has no title), clicked with XTest (the request that
// xdotool sends, made here without starting a process per click so its
// start-up is not counted), and read back pixel by pixel.

#include <chrono>
#include <string>

#include <X11/Xlib.h>

class MonitorWindow {
public:
    MonitorWindow();  // opens $DISPLAY; throws when it cannot
    ~MonitorWindow();
    MonitorWindow(const MonitorWindow&) = delete;
    MonitorWindow& operator=(const MonitorWindow&) = delete;

    // Waits until a viewable top-level window of width x height appears.
    bool find(int width, int height, std::chrono::milliseconds timeout);

    // Button 1 down or up at window coordinates (x, y); returns once the
    // server has handled the request.
    void press(int x, int y);
    void release(int x, int y);
    void key(const char* keysym);

    // Moves the window's top-left corner to (x, y) on the screen.
    void placeAt(int x, int y);

    // Whether any pixel of the square of side 2r+1 around (x, y) is white.
    bool anyWhiteAround(int x, int y, int r);

private:
    void moveTo(int x, int y);

    Display* display_ = nullptr;
    Window window_ = 0;
};
