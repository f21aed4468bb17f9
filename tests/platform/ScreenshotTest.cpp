// The drawing services and the bitmap font, checked pixel by pixel on a
// screenshot of the app's scene: every pixel of the window must be what the
// documented pixel coverage of each shape says.

// GoogleTest before Xlib, whose macros (None, Bool) clash with it.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "FrameAppProcess.h"
#include "ofBitmapFont.h"

namespace {
constexpr int kWidth = 640, kHeight = 240;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

std::string str(Rgb c) {
    std::ostringstream s;
    s << "(" << c.r << "," << c.g << "," << c.b << ")";
    return s.str();
}

struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};
struct ImageDestroyer {
    void operator()(XImage* i) const { XDestroyImage(i); }
};

// What the app's scene must look like (see frame-test-app.cpp).
std::vector<Rgb> expectedScene() {
    std::vector<Rgb> img(kWidth * kHeight, Rgb{120, 120, 120});
    auto set = [&](int x, int y, Rgb c) { img[size_t(y * kWidth + x)] = c; };
    // Filled rect (20, 30, 100, 100): columns 20..119, rows 30..129.
    for (int y = 30; y < 130; ++y)
        for (int x = 20; x < 120; ++x) set(x, y, {0x20, 0x40, 0x60});
    // Outline of (150, 30, 100, 100): columns 150 and 250, rows 30 and 130.
    for (int i = 0; i <= 100; ++i) {
        set(150 + i, 30, {255, 255, 255});
        set(150 + i, 130, {255, 255, 255});
        set(150, 30 + i, {255, 255, 255});
        set(250, 30 + i, {255, 255, 255});
    }
    // Diagonal (300, 30)-(350, 80) and row (300, 120)-(360, 120), ends included.
    for (int i = 0; i <= 50; ++i) set(300 + i, 30 + i, {255, 0, 0});
    for (int x = 300; x <= 360; ++x) set(x, 120, {0, 255, 0});
    // "Ag|_W" at (400, 60): cells 8 wide, glyph rows 60 - 11 to 60 + 2.
    const std::string text = "Ag|_W";
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t* rows = ofBitmapFontGlyph((unsigned char)text[i]);
        for (int r = 0; r < 14; ++r)
            for (int c = 0; c < 8; ++c)
                if (rows[r] & (0x80 >> c)) set(400 + 8 * int(i) + c, 49 + r, {255, 255, 0});
    }
    // The coverage image at (500, 150), 20 by 10: ink where (x + y) % 3 is 0.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            if ((x + y) % 3 == 0) set(500 + x, 150 + y, {0, 255, 255});
    return img;
}

// The window's pixels, row by row: `width` by `height` from its top-left
// corner.
std::vector<Rgb> grab(Display* display, Window window, int width, int height) {
    std::unique_ptr<XImage, ImageDestroyer> shot(
        XGetImage(display, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap));
    if (!shot) return {};
    std::vector<Rgb> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned long p = XGetPixel(shot.get(), x, y);
            pixels.push_back({int((p & shot->red_mask) >> 16), int((p & shot->green_mask) >> 8), int(p & shot->blue_mask)});
        }
    }
    return pixels;
}

// The app run with `args`, its window brought fully on screen and its
// third frame shown (`window` is 0 when it did not get that far).
struct ShownApp {
    explicit ShownApp(const std::vector<std::string>& args) : display(XOpenDisplay(nullptr)), app(args) {
        if (!display) return;
        auto line = app.waitFor("window");
        if (!line) return;
        const Window w = std::stoul(line->substr(7));
        // The window starts partly off screen; bring all of it on screen first.
        XMoveWindow(display.get(), w, 0, 0);
        XSync(display.get(), False);
        app.send("go");
        if (app.waitFor("shown")) window = w;
    }
    std::unique_ptr<Display, DisplayCloser> display;
    FrameAppProcess app;
    Window window = 0;
};

// Runs the app with `args`, lets it show its third frame and returns the
// window's pixels.
std::vector<Rgb> shoot(const std::vector<std::string>& args) {
    ShownApp shown(args);
    return shown.window ? grab(shown.display.get(), shown.window, kWidth, kHeight) : std::vector<Rgb>{};
}

// Fails with the first few pixels of `got` (rows `width` wide) that differ
// from `want`.
void expectPixels(const std::vector<Rgb>& got, const std::vector<Rgb>& want, int width) {
    ASSERT_EQ(got.size(), want.size());
    int wrong = 0;
    for (size_t i = 0; i < got.size(); ++i)
        if (!(got[i] == want[i]) && ++wrong <= 10)
            ADD_FAILURE() << "pixel (" << int(i) % width << ", " << int(i) / width << ") is " << str(got[i]) << ", want "
                          << str(want[i]);
    EXPECT_EQ(wrong, 0) << "wrong pixels";
}
}  // namespace

TEST(Screenshot, ShapesAndTextLandOnTheirPixels) {
    const auto got = shoot({"draw"});
    ASSERT_EQ(got.size(), size_t(kWidth * kHeight));
    expectPixels(got, expectedScene(), kWidth);
}

// Kept frames: the app draws its scene on whole frames only, and on kept
// frames clears and redraws just the coverage image, in magenta. The
// screen must show the whole scene with the magenta image: kept frames keep
// what they do not redraw and show what they do; when a window that covered
// it goes away (an exposure) and after a resize (a whole frame at the new
// size, then kept ones).
TEST(Screenshot, KeptFramesShowTheWholePictureThroughExposureAndResize) {
    std::vector<Rgb> want = expectedScene();
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            if ((x + y) % 3 == 0) want[size_t((150 + y) * kWidth + 500 + x)] = {255, 0, 255};
    ShownApp shown({"kept"});
    ASSERT_NE(shown.window, 0u);
    Display* display = shown.display.get();
    const auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); };
    settle();
    {
        SCOPED_TRACE("kept frames");
        expectPixels(grab(display, shown.window, kWidth, kHeight), want, kWidth);
    }

    // A window over it, red, then gone again.
    const Window cover = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, kWidth, kHeight, 0, 0, 0xFF0000);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    XChangeWindowAttributes(display, cover, CWOverrideRedirect, &attributes);
    XMapRaised(display, cover);
    XSync(display, False);
    settle();
    XDestroyWindow(display, cover);
    XSync(display, False);
    settle();
    {
        SCOPED_TRACE("after an exposure");
        expectPixels(grab(display, shown.window, kWidth, kHeight), want, kWidth);
    }

    // Larger: a whole frame at the new size, the new part in the background.
    constexpr int wider = kWidth + 60, higher = kHeight + 20;
    XResizeWindow(display, shown.window, wider, higher);
    XSync(display, False);
    ASSERT_TRUE(shown.app.waitFor("whole " + std::to_string(wider) + " " + std::to_string(higher)));
    settle();
    std::vector<Rgb> larger(size_t(wider * higher), Rgb{120, 120, 120});
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) larger[size_t(y * wider + x)] = want[size_t(y * kWidth + x)];
    SCOPED_TRACE("after a resize");
    expectPixels(grab(display, shown.window, wider, higher), larger, wider);
}

// The kit's text, with rectangles and lines over and under it, against the
// same picture drawn by per-run reference quads (frame-test-app's text
// scene): every glyph, at whole and fractional positions, in several colours.
TEST(Screenshot, TextMatchesPerRunQuadsAtAnyPositionAndColour) {
    struct Case {
        const char *fx, *fy;
        int r, g, b;
    };
    const Case cases[] = {
        {"0", "0", 255, 255, 255},     {"0.25", "0.75", 1, 2, 3},   {"0.5", "0.5", 254, 128, 7},
        {"0.75", "0.25", 0, 0, 255},   {"-0.5", "-1.5", 90, 200, 30}, {"0.4999", "0.5001", 200, 10, 250},
        {"0.999", "0.001", 128, 128, 128},
    };
    constexpr int half = 120;  // the scene's two copies lie this many rows apart
    const Rgb background{120, 120, 120};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("offset (") + c.fx + ", " + c.fy + ")");
        const auto got = shoot({"text", c.fx, c.fy, std::to_string(c.r), std::to_string(c.g), std::to_string(c.b)});
        ASSERT_EQ(got.size(), size_t(kWidth * kHeight));
        int wrong = 0, ink = 0;
        for (int y = 0; y < half; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const Rgb kit = got[size_t(y * kWidth + x)], reference = got[size_t((y + half) * kWidth + x)];
                ink += !(reference == background);
                if (!(kit == reference) && ++wrong <= 10)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << str(kit) << ", reference "
                                  << str(reference);
            }
        }
        EXPECT_EQ(wrong, 0) << "wrong pixels";
        EXPECT_GT(ink, 3000) << "the reference drew too little to compare";
    }
}
