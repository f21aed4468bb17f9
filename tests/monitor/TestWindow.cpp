/*
 * Holds one X connection and one window id. find() fills in the id and the other public methods
 * work on it, so find() must have succeeded first. Size, title and pixels are asked of the server
 * through Xlib on each call, with nothing cached. Input goes through xdotool processes instead,
 * and each action passes through moveTo() first so that the pointer is at the wanted window pixel.
 */
#include "TestWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace {
// True only when the shell reports status 0, so a missing xdotool counts as a failure too.
bool xdotool(const std::string& args) { return std::system(("xdotool " + args).c_str()) == 0; }

// Shift that brings the lowest bit of `mask` to bit 0.
int shiftOf(unsigned long mask) {
    int shift = 0;
    // A mask of 0xFF00 gives 8. The test for zero ends the loop for an empty mask, which has no
    // lowest bit to find.
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}
}  // namespace

// Defined here so that the header needs no Xlib include; the unique_ptr to it closes the display.
struct TestWindow::Connection {
    Display* display;
    ~Connection() { XCloseDisplay(display); }
};

TestWindow::TestWindow() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) throw std::runtime_error("no X display (run through with-xvfb)");
    x_.reset(new Connection{d});
}

TestWindow::~TestWindow() = default;

bool TestWindow::find(std::chrono::milliseconds timeout, int width, int height) {
    Display* d = x_->display;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Once a window is found its id is kept: a later call skips the search, whatever size it asks
    // for, and only moves the window again.
    while (!window_) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !window_; ++i) {
                XWindowAttributes a{};
                // A window can exist before it is mapped, so one that is not yet viewable is
                // passed over and looked at again in the next round.
                if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable &&
                    (width == 0 || a.width == width) && (height == 0 || a.height == height))
                    window_ = children[i];
            }
            XFree(children);
        }
        if (window_) break;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    XMoveWindow(d, window_, 0, 0);
    // Xlib buffers requests. XSync sends the move and waits until the server has processed it, so
    // a grab that follows does not race with it.
    XSync(d, False);
    return true;
}

void TestWindow::size(int& width, int& height) const {
    XWindowAttributes a{};
    XGetWindowAttributes(x_->display, window_, &a);
    width = a.width;
    height = a.height;
}

int TestWindow::width() const {
    int w = 0, h = 0;
    size(w, h);
    return w;
}

int TestWindow::height() const {
    int w = 0, h = 0;
    size(w, h);
    return h;
}

std::string TestWindow::title() const {
    char* name = nullptr;
    if (!XFetchName(x_->display, window_, &name) || !name) return "";
    const std::string title = name;
    XFree(name);
    return title;
}

bool TestWindow::waitForSize(int width, int height, std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int w = 0, h = 0;
        size(w, h);
        if (w == width && h == height) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void TestWindow::resize(int width, int height) const {
    XResizeWindow(x_->display, window_, unsigned(width), unsigned(height));
    XSync(x_->display, False);
}

Picture TestWindow::grab() const {
    int w = 0, h = 0;
    size(w, h);
    Picture picture(w, h, Rgb{0, 0, 0});
    XImage* shot = XGetImage(x_->display, window_, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    // A failed capture yields an all-black picture of the window's size, not an empty one.
    if (!shot) return picture;
    // The channel layout comes from the image's own masks. With a red mask of 0xFF0000 the shift
    // is 16, so pixel 0x781400 gives red 0x78, which is 120.
    const int rs = shiftOf(shot->red_mask), gs = shiftOf(shot->green_mask), bs = shiftOf(shot->blue_mask);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned long p = XGetPixel(shot, x, y);
            picture.set(x, y,
                        {int((p & shot->red_mask) >> rs), int((p & shot->green_mask) >> gs),
                         int((p & shot->blue_mask) >> bs)});
        }
    XDestroyImage(shot);
    return picture;
}

bool TestWindow::moveTo(int x, int y) const {
    // xdotool's --sync waits for the pointer to move: where it is already,
    // that wait would last until xdotool gives up.
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int mask = 0;
    // winX and winY are relative to the window, like x and y, so they compare directly.
    if (XQueryPointer(x_->display, window_, &root, &child, &rootX, &rootY, &winX, &winY, &mask) && winX == x &&
        winY == y)
        return true;
    return xdotool("mousemove --sync --window " + std::to_string(window_) + " " + std::to_string(x) + " " +
                   std::to_string(y));
}

// mousedown/mouseup rather than click: click sleeps after the press.
bool TestWindow::click(int x, int y) const { return moveTo(x, y) && xdotool("mousedown 1 mouseup 1"); }

bool TestWindow::drag(int fromX, int fromY, int toX, int toY) const {
    // The button is pressed and released by separate commands, with the pointer's move between
    // them, so the program sees motion while the button is held.
    return moveTo(fromX, fromY) && xdotool("mousedown 1") && moveTo(toX, toY) && xdotool("mouseup 1");
}

// The key goes to the window under the pointer (the server's focus follows
// the pointer when no window manager runs).
bool TestWindow::pressEscape(int x, int y) const { return pressKey(x, y, "Escape"); }

bool TestWindow::pressKey(int x, int y, const std::string& name) const {
    return moveTo(x, y) && xdotool("key " + name);
}

bool TestWindow::type(int x, int y, const std::string& text) const {
    // Quoted for the shell: the text is a test's own device name.
    return moveTo(x, y) && xdotool("type --delay 5 '" + text + "'");
}

// X numbers the wheel's steps as buttons 4 (up) and 5 (down).
bool TestWindow::wheel(int x, int y, bool down) const {
    return moveTo(x, y) && xdotool(down ? "click 5" : "click 4");
}
