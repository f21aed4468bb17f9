#pragma once
// A frame's text as one small image: the glyph cells of each run of text laid
// side by side, so that a whole run draws as one textured quad.
//
// A software renderer pays for every primitive, and the font as an atlas
// still cost one quad per character, some 130 a frame in the monitor. Here a
// run's cells are copied next to each other, in the order of the text, so the
// texels of a run are a picture of the run as it appears on screen: one quad
// over the run's ink shows every character one texel per pixel.
//
// A coverage image of the caller's (a plot, say) is placed the same way, as
// one more run, so it too draws as one quad.
//
// Layout: OF_TEXT_STRIP_WIDTH by OF_TEXT_STRIP_HEIGHT bytes of coverage (255
// ink, 0 none), row 0 first, cut into shelves OF_TEXT_SHELF_HEIGHT rows high.
// Runs are placed left to right on a shelf, then on the next shelf down; a
// run's cell i starts OF_BITMAP_GLYPH_WIDTH * i texels right of the run's
// texel and takes the top OF_BITMAP_GLYPH_HEIGHT rows of the shelf. Only
// texels inside a placed run's cells are ever written, and a quad samples
// only inside its own run's cells, so nothing is cleared between frames.
// Texel (OF_TEXT_SOLID_X, OF_TEXT_SOLID_Y), below the glyph rows of the
// first shelf, is inked and never written: plain shapes drawn through the
// same texture sample it to come out in their plain colour.
//
// The sizes are powers of two, so texel edges and centres have exact texture
// coordinates and nearest sampling picks the intended texel.
//
// No GL here: the batch (ofDrawBatch.cpp) uploads the rows in use.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ofBitmapFontGlyphs.h"

constexpr int OF_TEXT_STRIP_WIDTH = 1024;
constexpr int OF_TEXT_STRIP_HEIGHT = 512;
constexpr int OF_TEXT_SHELF_HEIGHT = 16;
// The longest run one placement holds; longer text is placed in pieces.
constexpr int OF_TEXT_STRIP_MAX_RUN = OF_TEXT_STRIP_WIDTH / OF_BITMAP_GLYPH_WIDTH;
constexpr int OF_TEXT_SOLID_X = 0;
constexpr int OF_TEXT_SOLID_Y = OF_BITMAP_GLYPH_HEIGHT;

// The smallest box holding a run's ink, in pixels from the top-left corner
// of its first cell, right and bottom exclusive; all zero when the run has no
// ink (spaces, control codes).
struct ofTextInk {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return bottom == 0; }
};

class ofTextStrip {
public:
    ofTextStrip();

    // The ink box of `count` characters laid side by side.
    static ofTextInk inkOf(const unsigned char* chars, int count);

    // Copies the glyph cells of `count` characters (1..OF_TEXT_STRIP_MAX_RUN)
    // into the strip and sets (texelX, texelY) to the top-left texel of the
    // first cell. False, with nothing written, when the strip has no room
    // left for the run (it is full until clear()).
    bool place(const unsigned char* chars, int count, int& texelX, int& texelY);

    // Copies a coverage image of `width` by `height` bytes (row by row, top
    // row first; 0 is no ink, anything else ink) into the strip and sets
    // (texelX, texelY) to its top-left texel. Takes 1..OF_TEXT_STRIP_WIDTH
    // by 1..OF_TEXT_SHELF_HEIGHT; false, with nothing written, for another
    // size or when the strip has no room left.
    bool placeImage(const uint8_t* coverage, int width, int height, int& texelX, int& texelY);

    // Forgets every placement; the image keeps its old texels.
    void clear();

    bool empty() const { return shelf == 0 && shelfX == 0; }

    // Rows from row 0 that hold placed runs and the solid texel: the part
    // worth uploading.
    int usedRows() const;

    // The image, OF_TEXT_STRIP_WIDTH bytes per row.
    const uint8_t* pixels() const { return image.data(); }

private:
    // Finds room for a run `width` texels wide on the current shelf or the
    // next; false when the strip is full.
    bool reserve(int width, int& texelX, int& texelY);

    std::vector<uint8_t> image;
    int shelf = 0;   // the shelf being filled; past the last one when full
    int shelfX = 0;  // the first free texel column on it
};
