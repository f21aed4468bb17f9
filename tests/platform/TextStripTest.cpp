// The text strip: runs keep their own texels however many are placed and
// leave the solid texel alone, a full strip refuses a run without touching
// the image, and the ink box of a run is the union of its glyphs' ink.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ofBitmapFont.h"
#include "ofTextStrip.h"

namespace {
struct Placed {
    std::string text;
    int x, y;
};

const unsigned char* bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Whether the strip shows `p`'s glyphs at its place, texel for texel.
bool showsRun(const ofTextStrip& strip, const Placed& p) {
    for (std::size_t i = 0; i < p.text.size(); ++i) {
        const uint8_t* rows = ofBitmapFontGlyph((unsigned char)p.text[i]);
        for (int r = 0; r < OF_BITMAP_GLYPH_HEIGHT; ++r)
            for (int col = 0; col < OF_BITMAP_GLYPH_WIDTH; ++col) {
                const int x = p.x + int(i) * OF_BITMAP_GLYPH_WIDTH + col, y = p.y + r;
                const uint8_t want = (rows[r] & (0x80 >> col)) ? 255 : 0;
                if (strip.pixels()[y * OF_TEXT_STRIP_WIDTH + x] != want) return false;
            }
    }
    return true;
}
}  // namespace

TEST(TextStrip, RunsKeepTheirTexelsUntilTheStripIsFull) {
    ofTextStrip strip;
    std::vector<Placed> placed;
    // Runs of varying length, with every character code, until the strip
    // refuses one; that takes several shelves.
    for (int n = 0;; ++n) {
        std::string text;
        const int length = 1 + (n * 37) % OF_TEXT_STRIP_MAX_RUN;
        for (int i = 0; i < length; ++i) text += char((n * 31 + i * 7) % 256);
        int x = -1, y = -1;
        const std::vector<uint8_t> before(strip.pixels(), strip.pixels() + OF_TEXT_STRIP_WIDTH * OF_TEXT_STRIP_HEIGHT);
        if (!strip.place(bytes(text), length, x, y)) {
            EXPECT_TRUE(std::equal(before.begin(), before.end(), strip.pixels())) << "a refused run wrote texels";
            break;
        }
        ASSERT_GE(x, 0);
        ASSERT_LE(x + length * OF_BITMAP_GLYPH_WIDTH, OF_TEXT_STRIP_WIDTH);
        ASSERT_EQ(y % OF_TEXT_SHELF_HEIGHT, 0);
        ASSERT_LE(y + OF_TEXT_SHELF_HEIGHT, strip.usedRows());
        placed.push_back({text, x, y});
    }
    EXPECT_GT(placed.back().y, 8 * OF_TEXT_SHELF_HEIGHT);
    EXPECT_EQ(strip.usedRows(), OF_TEXT_STRIP_HEIGHT);
    for (const Placed& p : placed) EXPECT_TRUE(showsRun(strip, p)) << "run at " << p.x << ", " << p.y;
    EXPECT_EQ(strip.pixels()[OF_TEXT_SOLID_Y * OF_TEXT_STRIP_WIDTH + OF_TEXT_SOLID_X], 255) << "the solid texel";

    // Full stays full; cleared, it starts at the top again.
    int x = 0, y = 0;
    EXPECT_FALSE(strip.place(bytes("A"), 1, x, y));
    strip.clear();
    EXPECT_TRUE(strip.empty());
    ASSERT_TRUE(strip.place(bytes("A"), 1, x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(strip.usedRows(), OF_TEXT_SHELF_HEIGHT);
}

TEST(TextStrip, RunsOutsideTheLimitsAreRefused) {
    ofTextStrip strip;
    const std::string longest(OF_TEXT_STRIP_MAX_RUN + 1, 'x');
    int x = 0, y = 0;
    EXPECT_FALSE(strip.place(bytes(longest), 0, x, y));
    EXPECT_FALSE(strip.place(bytes(longest), OF_TEXT_STRIP_MAX_RUN + 1, x, y));
    EXPECT_TRUE(strip.empty());
    EXPECT_TRUE(strip.place(bytes(longest), OF_TEXT_STRIP_MAX_RUN, x, y));
}

TEST(TextStrip, InkBoxIsTheUnionOfTheGlyphs) {
    auto glyphBox = [](unsigned char c) { return ofTextStrip::inkOf(&c, 1); };
    const ofTextInk a = glyphBox('A'), g = glyphBox('g'), bar = glyphBox('|');
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(glyphBox(' ').empty());
    EXPECT_TRUE(glyphBox('\n').empty());
    EXPECT_TRUE(ofTextStrip::inkOf(bytes("   "), 3).empty());
    // Capitals end on the baseline row (glyph row OF_BITMAP_GLYPH_ASCENT);
    // 'g' descends below it.
    EXPECT_EQ(a.bottom, OF_BITMAP_GLYPH_ASCENT + 1);
    EXPECT_GT(g.bottom, OF_BITMAP_GLYPH_ASCENT + 1);

    struct Case {
        std::string text;
        ofTextInk want;
    };
    const int W = OF_BITMAP_GLYPH_WIDTH;
    const Case cases[] = {
        {" A", {W + a.left, a.top, W + a.right, a.bottom}},
        {"A  ", {a.left, a.top, a.right, a.bottom}},
        {"A g", {a.left, std::min(a.top, g.top), 2 * W + g.right, g.bottom}},
        {"|\nA", {bar.left, std::min(bar.top, a.top), 2 * W + a.right, std::max(bar.bottom, a.bottom)}},
    };
    for (const Case& c : cases) {
        const ofTextInk got = ofTextStrip::inkOf(bytes(c.text), int(c.text.size()));
        EXPECT_EQ(got.left, c.want.left) << c.text;
        EXPECT_EQ(got.top, c.want.top) << c.text;
        EXPECT_EQ(got.right, c.want.right) << c.text;
        EXPECT_EQ(got.bottom, c.want.bottom) << c.text;
    }
}

// A caller's coverage image shares the shelves with text: it lands texel for
// texel (any non-zero byte as full ink), beside runs placed before it, which
// keep their texels; sizes beyond a shelf or the strip are refused.
TEST(TextStrip, ImagesAreCopiedBesideTheRuns) {
    ofTextStrip strip;
    int tx = 0, ty = 0;
    ASSERT_TRUE(strip.place(bytes("Hi"), 2, tx, ty));
    const Placed text{"Hi", tx, ty};

    const int w = 30, h = OF_TEXT_SHELF_HEIGHT;
    std::vector<uint8_t> image(std::size_t(w * h));
    for (int i = 0; i < w * h; ++i) image[std::size_t(i)] = uint8_t((i * 7) % 3 == 0 ? 0 : i % 200 + 1);
    int x = -1, y = -1;
    ASSERT_TRUE(strip.placeImage(image.data(), w, h, x, y));
    EXPECT_EQ(y, ty);
    EXPECT_GE(x, tx + 2 * OF_BITMAP_GLYPH_WIDTH);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            ASSERT_EQ(strip.pixels()[(y + r) * OF_TEXT_STRIP_WIDTH + x + c], image[std::size_t(r * w + c)] ? 255 : 0)
                << c << ", " << r;
    EXPECT_TRUE(showsRun(strip, text));

    const int refused[][2] = {{0, 1}, {1, 0}, {OF_TEXT_STRIP_WIDTH + 1, 1}, {1, OF_TEXT_SHELF_HEIGHT + 1}};
    std::vector<uint8_t> big(std::size_t(OF_TEXT_STRIP_WIDTH + 1) * (OF_TEXT_SHELF_HEIGHT + 1), 255);
    for (const auto& size : refused)
        EXPECT_FALSE(strip.placeImage(big.data(), size[0], size[1], x, y)) << size[0] << " by " << size[1];

    // A full-width image goes to a shelf of its own.
    ASSERT_TRUE(strip.placeImage(big.data(), OF_TEXT_STRIP_WIDTH, 1, x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, ty + OF_TEXT_SHELF_HEIGHT);
}
