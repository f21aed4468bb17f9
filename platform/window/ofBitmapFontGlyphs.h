#pragma once
// The glyph table of the bitmap font (generated, see ofBitmapFontGlyphs.cpp).

#include <cstdint>

// Glyph size in pixels.
constexpr int OF_BITMAP_GLYPH_WIDTH = 8;
constexpr int OF_BITMAP_GLYPH_HEIGHT = 14;

// ofBitmapFontGlyphs[c][row]: row 0 is the top row of character code c; bit 7
// is the leftmost pixel. Control codes have empty glyphs.
extern const uint8_t ofBitmapFontGlyphs[256][OF_BITMAP_GLYPH_HEIGHT];
