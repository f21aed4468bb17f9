/*
 * Unpacks the glyph table, one byte per glyph row, into the coverage image that the texture upload
 * takes.
 */
#include "ofBitmapFontAtlas.h"

#include <cstddef>

#include "ofBitmapFontGlyphs.h"

std::vector<uint8_t> ofBitmapFontAtlasImage() {
    std::vector<uint8_t> image(std::size_t(OF_ATLAS_WIDTH) * OF_ATLAS_HEIGHT, 0);
    for (int c = 0; c < 256; ++c) {
        // Code 65 gives column 1 and row 4 of the grid, so x0 = 8 and y0 = 64.
        const int x0 = ofAtlasSlotX((unsigned char)c), y0 = ofAtlasSlotY((unsigned char)c);
        for (int r = 0; r < OF_BITMAP_GLYPH_HEIGHT; ++r)
            for (int col = 0; col < OF_BITMAP_GLYPH_WIDTH; ++col)
                if (ofBitmapFontGlyphs[c][r] & (0x80 >> col))
                    image[std::size_t(y0 + r) * OF_ATLAS_WIDTH + std::size_t(x0 + col)] = 255;
    }
    image[std::size_t(OF_ATLAS_SOLID_ROW) * OF_ATLAS_WIDTH] = 255;
    return image;
}
