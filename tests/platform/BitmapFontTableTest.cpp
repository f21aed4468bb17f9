// The generated glyph table holds a real font: printable characters have ink,
// the space and control codes have none, and glyphs differ.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "ofBitmapFont.h"

namespace {
int ink(unsigned char c) {
    int n = 0;
    for (int r = 0; r < OF_BITMAP_GLYPH_HEIGHT; ++r) n += __builtin_popcount(ofBitmapFontGlyph(c)[r]);
    return n;
}
}  // namespace

TEST(BitmapFontTable, PrintableAsciiHasDistinctInkedGlyphs) {
    std::set<std::string> shapes;
    for (int c = 0x21; c <= 0x7e; ++c) {
        EXPECT_GT(ink((unsigned char)c), 0) << "character " << c;
        shapes.insert(std::string(reinterpret_cast<const char*>(ofBitmapFontGlyph((unsigned char)c)),
                                  OF_BITMAP_GLYPH_HEIGHT));
    }
    EXPECT_EQ(shapes.size(), size_t(0x7e - 0x21 + 1));
    EXPECT_EQ(ink(' '), 0);
    EXPECT_EQ(ink('\n'), 0);
    EXPECT_GT(ink(233), 0);  // Latin-1 e acute
}

TEST(BitmapFontTable, LettersSitOnTheBaselineAndDescendersGoBelow) {
    // Row OF_BITMAP_GLYPH_ASCENT is the pixel row just under the baseline
    // line, the last row of capitals; 'g' reaches further down.
    auto lowestRow = [](unsigned char c) {
        int lowest = -1;
        for (int r = 0; r < OF_BITMAP_GLYPH_HEIGHT; ++r)
            if (ofBitmapFontGlyph(c)[r]) lowest = r;
        return lowest;
    };
    EXPECT_EQ(lowestRow('A'), OF_BITMAP_GLYPH_ASCENT);
    EXPECT_EQ(lowestRow('x'), OF_BITMAP_GLYPH_ASCENT);
    EXPECT_GT(lowestRow('g'), OF_BITMAP_GLYPH_ASCENT);
}
