/*
 * Finds one top-level X window by its exact size, photographs it and sends it mouse and key input.
 * The Xlib connection opened by the constructor serves the search, the move and the photograph,
 * while input goes through separate xdotool runs that are given the window's id. find() has to
 * succeed first, because it sets the id the other calls use.
 */
#include "MonitorWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace {
bool xdotool(const std::string& args) { return std::system(("xdotool " + args).c_str()) == 0; }

// Shift that brings the lowest bit of `mask` to bit 0.
int shiftOf(unsigned long mask) {
    int shift = 0;
    // A mask of 0xFF0000 takes 16 rounds and gives 16. The test for zero ends the loop for an
    // empty mask, which has no bit to find.
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}
}  // namespace

struct MonitorWindow::Connection {
    Display* display;
    ~Connection() { XCloseDisplay(display); }
};

MonitorWindow::MonitorWindow(int height) : height_(height) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) throw std::runtime_error("no X display (run through with-xvfb)");
    x_.reset(new Connection{d});
}

MonitorWindow::~MonitorWindow() = default;

bool MonitorWindow::find(std::chrono::milliseconds timeout) {
    Display* d = x_->display;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!window_) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !window_; ++i) {
                XWindowAttributes a{};
                if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable && a.width == WIDTH &&
                    a.height == height_)
                    window_ = children[i];
            }
            XFree(children);
        }
        if (window_) break;
        // Checked only after a full scan, so even a timeout of 0 looks once.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    XMoveWindow(d, window_, 0, 0);
    // XMoveWindow only queues its request. XSync sends it and waits until the server has handled
    // it, so later input from xdotool's own connection meets the window at its new place.
    XSync(d, False);
    return true;
}

Picture MonitorWindow::grab() const {
    // Starts out black, and is returned that way when no image can be had.
    Picture picture(WIDTH, height_, Rgb{0, 0, 0});
    XImage* shot = XGetImage(x_->display, window_, 0, 0, WIDTH, unsigned(height_), AllPlanes, ZPixmap);
    if (!shot) return picture;
    const int rs = shiftOf(shot->red_mask), gs = shiftOf(shot->green_mask), bs = shiftOf(shot->blue_mask);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < WIDTH; ++x) {
            // Each channel is masked out and shifted down: with a red mask of 0xFF0000, pixel
            // 0x787878 gives 0x780000 >> 16 = 120.
            const unsigned long p = XGetPixel(shot, x, y);
            picture.set(x, y,
                        {int((p & shot->red_mask) >> rs), int((p & shot->green_mask) >> gs),
                         int((p & shot->blue_mask) >> bs)});
        }
    XDestroyImage(shot);
    return picture;
}

bool MonitorWindow::moveTo(int x, int y) const {
    return xdotool("mousemove --sync --window " + std::to_string(window_) + " " + std::to_string(x) + " " +
                   std::to_string(y));
}

// mousedown/mouseup rather than click: click sleeps after the press.
bool MonitorWindow::click(int x, int y) const { return moveTo(x, y) && xdotool("mousedown 1 mouseup 1"); }

bool MonitorWindow::drag(int fromX, int fromY, int toX, int toY) const {
    return moveTo(fromX, fromY) && xdotool("mousedown 1") && moveTo(toX, toY) && xdotool("mouseup 1");
}

// The key goes to the window under the pointer (the server's focus follows
// the pointer when no window manager runs).
bool MonitorWindow::pressEscape() const { return moveTo(WIDTH / 2, HEIGHT - 20) && xdotool("key Escape"); }
