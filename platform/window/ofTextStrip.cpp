/*
 * Packs glyph runs and caller images into one coverage image and measures the ink of a run. Both
 * kinds of placement check their size first, take space through the same shelf cursor, then write
 * 0 or 255 into the texels they were given. The cursor only moves forward until clear() rewinds
 * it, after which new placements may overwrite texels handed out earlier.
 */
#include "ofTextStrip.h"

#include <algorithm>
#include <array>

namespace {
constexpr int SHELVES = OF_TEXT_STRIP_HEIGHT / OF_TEXT_SHELF_HEIGHT;

// Each glyph row expanded to its eight coverage bytes, leftmost pixel first
// (bit 7), so a cell row is one 8-byte copy.
using ExpandedRow = std::array<uint8_t, OF_BITMAP_GLYPH_WIDTH>;

// The table is built on the first call and shared by later ones: 0xA0 gives 255, 0, 255, then five
// zeros.
const ExpandedRow& expanded(uint8_t bits) {
    static const auto rows = [] {
        std::array<ExpandedRow, 256> table{};
        for (int b = 0; b < 256; ++b)
            for (int col = 0; col < OF_BITMAP_GLYPH_WIDTH; ++col)
                table[std::size_t(b)][std::size_t(col)] = (b & (0x80 >> col)) ? 255 : 0;
        return table;
    }();
    return rows[bits];
}
}  // namespace

ofTextInk ofTextStrip::inkOf(const unsigned char* chars, int count) {
    ofTextInk ink;
    int left = count * OF_BITMAP_GLYPH_WIDTH, right = 0, top = OF_BITMAP_GLYPH_HEIGHT, bottom = 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t* rows = ofBitmapFontGlyphs[chars[i]];
        unsigned columns = 0;
        for (int r = 0; r < OF_BITMAP_GLYPH_HEIGHT; ++r) {
            if (!rows[r]) continue;
            columns |= rows[r];
            top = std::min(top, r);
            bottom = std::max(bottom, r + 1);
        }
        if (!columns) continue;
        const int cell = i * OF_BITMAP_GLYPH_WIDTH;
        // The 24 skips the unused high bits of a 32-bit word: 0x3C has 26 leading and 2 trailing
        // zeros, so its ink spans columns 2 to 6, right exclusive. Both builtins are undefined for
        // 0, hence the check above.
        left = std::min(left, cell + __builtin_clz(columns) - 24);
        right = std::max(right, cell + OF_BITMAP_GLYPH_WIDTH - __builtin_ctz(columns));
    }
    if (bottom > 0) ink = {left, top, right, bottom};
    return ink;
}

ofTextStrip::ofTextStrip() : image(std::size_t(OF_TEXT_STRIP_WIDTH) * OF_TEXT_STRIP_HEIGHT, 0) {
    image[std::size_t(OF_TEXT_SOLID_Y) * OF_TEXT_STRIP_WIDTH + OF_TEXT_SOLID_X] = 255;
}

// A full strip has shelf equal to SHELVES; uncapped, this would count one shelf beyond the image.
int ofTextStrip::usedRows() const { return std::min(shelf + 1, SHELVES) * OF_TEXT_SHELF_HEIGHT; }

bool ofTextStrip::reserve(int width, int& texelX, int& texelY) {
    // A run is never split: at column 1000, a 32-texel run would pass 1024, so it opens the next
    // shelf. Failing on the last shelf leaves the strip full for narrower runs too.
    if (shelf < SHELVES && shelfX + width > OF_TEXT_STRIP_WIDTH) {
        ++shelf;
        shelfX = 0;
    }
    if (shelf >= SHELVES) return false;
    texelX = shelfX;
    texelY = shelf * OF_TEXT_SHELF_HEIGHT;
    shelfX += width;
    return true;
}

bool ofTextStrip::place(const unsigned char* chars, int count, int& texelX, int& texelY) {
    if (count < 1 || count > OF_TEXT_STRIP_MAX_RUN) return false;
    if (!reserve(count * OF_BITMAP_GLYPH_WIDTH, texelX, texelY)) return false;
    for (int r = 0; r < OF_BITMAP_GLYPH_HEIGHT; ++r) {
        uint8_t* row = image.data() + std::size_t(texelY + r) * OF_TEXT_STRIP_WIDTH + std::size_t(texelX);
        for (int i = 0; i < count; ++i) {
            const ExpandedRow& cell = expanded(ofBitmapFontGlyphs[chars[i]][r]);
            std::copy(cell.begin(), cell.end(), row + std::size_t(i) * OF_BITMAP_GLYPH_WIDTH);
        }
    }
    return true;
}

bool ofTextStrip::placeImage(const uint8_t* coverage, int width, int height, int& texelX, int& texelY) {
    if (width < 1 || width > OF_TEXT_STRIP_WIDTH || height < 1 || height > OF_TEXT_SHELF_HEIGHT) return false;
    if (!reserve(width, texelX, texelY)) return false;
    for (int r = 0; r < height; ++r) {
        const uint8_t* from = coverage + std::size_t(r) * std::size_t(width);
        uint8_t* row = image.data() + std::size_t(texelY + r) * OF_TEXT_STRIP_WIDTH + std::size_t(texelX);
        for (int c = 0; c < width; ++c) row[c] = from[c] ? 255 : 0;
    }
    return true;
}

void ofTextStrip::clear() {
    shelf = 0;
    shelfX = 0;
}
