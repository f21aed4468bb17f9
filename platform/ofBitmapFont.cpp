#include "ofBitmapFont.h"

#include <cmath>

#include "ofBitmapFontAtlas.h"
#include "ofDrawBatch.h"
#include "ofGraphics.h"

namespace {
// Whether character code c has any ink (spaces and control codes have none).
bool hasInk(unsigned char c) {
    const uint8_t* rows = ofBitmapFontGlyphs[c];
    for (int r = 0; r < OF_BITMAP_GLYPH_HEIGHT; ++r)
        if (rows[r]) return true;
    return false;
}

// Where a glyph's box lands when it starts between pixel edges: on the first
// column (row) of pixels whose centre the box covers, as for any filled
// shape. GL counts rows from the bottom and, like nearly every rasteriser,
// fills a pixel whose centre lies exactly on an edge only from its left or
// its GL-top side: in the kit's y-down coordinates that is a box's left edge
// and its bottom edge. Whole numbers stay as they are; so every glyph pixel
// lands on exactly one window pixel, and the cell samples its texels at their
// centres.
float snapColumn(float left) { return std::ceil(left - 0.5f); }
float snapRow(float top) { return std::floor(top + 0.5f); }
}  // namespace

const uint8_t* ofBitmapFontGlyph(unsigned char c) { return ofBitmapFontGlyphs[c]; }

void ofDrawBitmapString(const std::string& text, float x, float y) {
    if (!ofHasDrawingContext()) return;
    const ofBatchColor color = ofCurrentColor();
    // One quad per character cell, showing the glyph's texels one to one;
    // cells without ink add nothing.
    const float top = snapRow(y - OF_BITMAP_GLYPH_ASCENT);
    const float bottom = top + OF_BITMAP_GLYPH_HEIGHT;
    float left = x;
    for (unsigned char c : text) {
        if (hasInk(c)) {
            const float x0 = snapColumn(left);
            const float s = float(ofAtlasSlotX(c)), t = float(ofAtlasSlotY(c));
            ofBatchQuad(x0, top, x0 + OF_BITMAP_GLYPH_WIDTH, bottom, s, t, s + OF_BITMAP_GLYPH_WIDTH,
                        t + OF_BITMAP_GLYPH_HEIGHT, color);
        }
        left += OF_BITMAP_GLYPH_WIDTH;
    }
}
