#pragma once
// The bitmap font as one small texture image, for drawing text as one
// textured quad per character instead of one quad per run of ink.
//
// Layout: a grid of 16 by 16 slots, one per character code c, slot column
// c % 16 and slot row c / 16. A slot is 8 texels wide and 16 high; the glyph
// takes its top 14 rows, one texel per glyph pixel, and the 2 rows below
// stay empty, so that no quad ever samples a neighbour. Each texel is one
// byte of coverage: 255 where the glyph has ink, 0 elsewhere. Texel
// (0, OF_ATLAS_SOLID_ROW), in the padding of character 0's slot, is the one
// inked texel outside the glyphs: shapes drawn through the same texture
// sample it to come out in their plain colour.
//
// The sizes are powers of two, so every texel centre has an exact binary
// texture coordinate and nearest sampling picks the intended texel.

#include <cstdint>
#include <vector>

constexpr int OF_ATLAS_SLOT_WIDTH = 8;
constexpr int OF_ATLAS_SLOT_HEIGHT = 16;
constexpr int OF_ATLAS_WIDTH = 16 * OF_ATLAS_SLOT_WIDTH;    // 128 texels
constexpr int OF_ATLAS_HEIGHT = 16 * OF_ATLAS_SLOT_HEIGHT;  // 256 texels
constexpr int OF_ATLAS_SOLID_ROW = 14;

// The atlas, row 0 first, OF_ATLAS_WIDTH bytes per row.
std::vector<uint8_t> ofBitmapFontAtlasImage();

// Texel column and row of the top-left texel of character code c's glyph.
constexpr int ofAtlasSlotX(unsigned char c) { return (c % 16) * OF_ATLAS_SLOT_WIDTH; }
constexpr int ofAtlasSlotY(unsigned char c) { return (c / 16) * OF_ATLAS_SLOT_HEIGHT; }
