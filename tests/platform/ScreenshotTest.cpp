// The drawing services and the bitmap font, checked pixel by pixel on a
// screenshot of the probe's scene: every pixel of the window must be what the
// documented pixel coverage of each shape says.

// GoogleTest before Xlib, whose macros (None, Bool) clash with it.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ProbeProcess.h"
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

// What the probe's scene must look like (see frame-probe-app.cpp).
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

// Runs the probe with `args`, brings its window fully on screen, lets it show
// its third frame and returns the window's pixels, row by row.
std::vector<Rgb> shoot(const std::vector<std::string>& args) {
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) return {};
    ProbeProcess probe(args);
    auto line = probe.waitFor("window");
    if (!line) return {};
    const Window window = std::stoul(line->substr(7));
    // The window starts partly off screen; bring all of it on screen first.
    XMoveWindow(display.get(), window, 0, 0);
    XSync(display.get(), False);
    probe.send("go");
    if (!probe.waitFor("shown")) return {};

    std::unique_ptr<XImage, ImageDestroyer> shot(
        XGetImage(display.get(), window, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap));
    if (!shot) return {};
    std::vector<Rgb> pixels;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            unsigned long p = XGetPixel(shot.get(), x, y);
            pixels.push_back({int((p & shot->red_mask) >> 16), int((p & shot->green_mask) >> 8), int(p & shot->blue_mask)});
        }
    }
    return pixels;
}
}  // namespace

TEST(Screenshot, ShapesAndTextLandOnTheirPixels) {
    const auto got = shoot({"draw"});
    ASSERT_EQ(got.size(), size_t(kWidth * kHeight));
    const auto expected = expectedScene();
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Rgb g = got[size_t(y * kWidth + x)], want = expected[size_t(y * kWidth + x)];
            if (!(g == want) && ++wrong <= 10)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << str(g) << ", want " << str(want);
        }
    }
    EXPECT_EQ(wrong, 0) << "wrong pixels";
}

// The kit's text, with rectangles and lines over and under it, against the
// same picture drawn by per-run reference quads (frame-probe-app's text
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
