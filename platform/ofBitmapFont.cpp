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

// The pixel edge at which a glyph's ink starts when its box starts at `edge`:
// the first pixel whose centre lies at or after it, as for any filled shape.
// Whole numbers stay as they are; so every glyph pixel lands on exactly one
// window pixel, and the cell samples its texels at their centres.
float snapToPixel(float edge) { return std::ceil(edge - 0.5f); }
}  // namespace

const uint8_t* ofBitmapFontGlyph(unsigned char c) { return ofBitmapFontGlyphs[c]; }

void ofDrawBitmapString(const std::string& text, float x, float y) {
    if (!ofHasDrawingContext()) return;
    const ofBatchColor color = ofCurrentColor();
    // One quad per character cell, showing the glyph's texels one to one;
    // cells without ink add nothing.
    const float top = snapToPixel(y - OF_BITMAP_GLYPH_ASCENT);
    const float bottom = top + OF_BITMAP_GLYPH_HEIGHT;
    float left = x;
    for (unsigned char c : text) {
        if (hasInk(c)) {
            const float x0 = snapToPixel(left);
            const float s = float(ofAtlasSlotX(c)), t = float(ofAtlasSlotY(c));
            ofBatchQuad(x0, top, x0 + OF_BITMAP_GLYPH_WIDTH, bottom, s, t, s + OF_BITMAP_GLYPH_WIDTH,
                        t + OF_BITMAP_GLYPH_HEIGHT, color);
        }
        left += OF_BITMAP_GLYPH_WIDTH;
    }
}
