#pragma once
// Text in the kit's fixed bitmap font.
//
// Every character is a glyph of 8 by 14 pixels and advances the pen by 8
// pixels; nothing is kerned, wrapped or clipped, and control characters
// (line breaks included) draw an empty cell like any other character.
//
// Placement: `x` is the left edge of the first character's cell and `y` the
// baseline, which lies 3 pixels above the bottom edge of the glyph box. So the
// box of character i covers the pixel columns x + 8i to x + 8i + 7 and the
// pixel rows y - 11 to y + 2 (capital letters end on row y). A position
// between pixel edges moves the whole box to the pixels whose centres it
// covers, as a filled shape there would; the ink stays on whole pixels.
//
// Text is collected with the kit's other shapes and drawn at the end of the
// draw hook (ofDrawBatch.h): one textured quad per string.
//
// The glyphs are the 8x14 "Fixed" Latin console font; character codes are
// bytes, read as Latin-1.

#include <cstdint>
#include <string>

#include "ofBitmapFontGlyphs.h"

// Number of glyph rows above the baseline (the rest, 3, lie below it).
constexpr int OF_BITMAP_GLYPH_ASCENT = 11;

// Draws `text` in the current colour. Call it from the draw hook; without a
// current GL context it does nothing.
void ofDrawBitmapString(const std::string& text, float x, float y);

// The 14 rows of the glyph of character code `c`, top row first, the most
// significant bit the leftmost pixel.
const uint8_t* ofBitmapFontGlyph(unsigned char c);
