#include "ofBitmapFont.h"

#include <cmath>
#include <cstddef>

#include "ofDrawBatch.h"
#include "ofGraphics.h"

namespace {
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

// Snapped positions as whole pixels. Text this far off (or at no position at
// all: NaN) lies outside any window, and is left out rather than converted.
constexpr float FAR_OFF = 16777216.0f;  // 2^24, where floats stop holding every integer
bool onPixelGrid(float v) { return v > -FAR_OFF && v < FAR_OFF; }
}  // namespace

const uint8_t* ofBitmapFontGlyph(unsigned char c) { return ofBitmapFontGlyphs[c]; }

void ofDrawBitmapString(const std::string& text, float x, float y) {
    if (!ofHasDrawingContext() || text.empty()) return;
    const ofBatchColor color = ofCurrentColor();
    const float snappedTop = snapRow(y - OF_BITMAP_GLYPH_ASCENT);
    if (!onPixelGrid(snappedTop)) return;
    const int top = int(snappedTop);
    const auto* chars = reinterpret_cast<const unsigned char*>(text.data());
    // Each character's cell is snapped on its own, from the pen position
    // advanced in single precision; the cells nearly always come out 8
    // pixels apart, and then the whole text is one run. Where rounding of a
    // far-off fractional pen puts a cell one pixel off, a new run starts.
    float pen = x;
    std::size_t runStart = 0;
    float runLeft = snapColumn(pen);
    for (std::size_t i = 1; i < text.size(); ++i) {
        pen += OF_BITMAP_GLYPH_WIDTH;
        const float column = snapColumn(pen);
        if (column != runLeft + float(i - runStart) * OF_BITMAP_GLYPH_WIDTH) {
            if (onPixelGrid(runLeft)) ofBatchText(chars + runStart, int(i - runStart), int(runLeft), top, color);
            runStart = i;
            runLeft = column;
        }
    }
    if (onPixelGrid(runLeft)) ofBatchText(chars + runStart, int(text.size() - runStart), int(runLeft), top, color);
}
