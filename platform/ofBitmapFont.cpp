#include "ofBitmapFont.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "ofBitmapFontAtlas.h"
#include "ofDrawBatch.h"
#include "ofGraphics.h"

namespace {
// The smallest box holding a glyph's ink, in glyph pixels (right and bottom
// exclusive); empty (all zero) for spaces and control codes. Only this part
// of a cell is drawn: the rest of the cell is empty texels, which would cost
// the renderer their pixels and show nothing.
struct InkBox {
    uint8_t left = 0, top = 0, right = 0, bottom = 0;
};

InkBox inkBoxOf(unsigned char c) {
    InkBox box;
    int left = OF_BITMAP_GLYPH_WIDTH, right = 0, top = OF_BITMAP_GLYPH_HEIGHT, bottom = 0;
    for (int r = 0; r < OF_BITMAP_GLYPH_HEIGHT; ++r) {
        const int bits = ofBitmapFontGlyphs[c][r];
        if (!bits) continue;
        top = std::min(top, r);
        bottom = r + 1;
        left = std::min(left, __builtin_clz(unsigned(bits)) - 24);
        right = std::max(right, OF_BITMAP_GLYPH_WIDTH - __builtin_ctz(unsigned(bits)));
    }
    if (bottom > 0) box = {uint8_t(left), uint8_t(top), uint8_t(right), uint8_t(bottom)};
    return box;
}

const InkBox& inkBox(unsigned char c) {
    static const auto boxes = [] {
        std::array<InkBox, 256> b{};
        for (int c = 0; c < 256; ++c) b[std::size_t(c)] = inkBoxOf((unsigned char)c);
        return b;
    }();
    return boxes[c];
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
    // One quad per inked character, over its ink box, showing the glyph's
    // texels one to one.
    const float top = snapRow(y - OF_BITMAP_GLYPH_ASCENT);
    float left = x;
    for (unsigned char c : text) {
        const InkBox& box = inkBox(c);
        if (box.bottom > 0) {
            const float x0 = snapColumn(left);
            const float s = float(ofAtlasSlotX(c)), t = float(ofAtlasSlotY(c));
            ofBatchQuad(x0 + box.left, top + box.top, x0 + box.right, top + box.bottom, s + box.left, t + box.top,
                        s + box.right, t + box.bottom, color);
        }
        left += OF_BITMAP_GLYPH_WIDTH;
    }
}
