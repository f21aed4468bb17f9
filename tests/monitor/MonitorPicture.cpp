/*
 * Draws the monitor window a test expects, pixel by pixel, and reads text back out of a picture.
 * Both directions use the same bitmap font, 8-pixel cell advance and baseline arithmetic, so text
 * drawn here reads back unchanged, apart from trailing spaces and characters outside printable
 * ASCII.
 */
#include "MonitorPicture.h"

#include <cstdint>

#include "ofBitmapFont.h"

namespace {
constexpr Rgb GREY{120, 120, 120}, BLACK{0, 0, 0}, WHITE{255, 255, 255};

// y is the baseline: a glyph's top row lands OF_BITMAP_GLYPH_ASCENT pixels above it. Clear bits
// leave the background untouched.
void drawText(Picture& p, const std::string& text, int x, int y) {
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t* rows = ofBitmapFontGlyph(static_cast<unsigned char>(text[i]));
        for (int r = 0; r < OF_BITMAP_GLYPH_HEIGHT; ++r)
            for (int c = 0; c < OF_BITMAP_GLYPH_WIDTH; ++c)
                if (rows[r] & (0x80 >> c)) p.set(x + 8 * int(i) + c, y - OF_BITMAP_GLYPH_ASCENT + r, WHITE);
    }
}

void drawSquare(Picture& p, int x, int y, int size, bool cross) {
    for (int row = y; row < y + size; ++row)
        for (int col = x; col < x + size; ++col) p.set(col, row, BLACK);
    // Runs to size inclusive, so the outline at x 20 with size 100 covers columns 20 to 120, one
    // more than the black fill, and must be drawn after it.
    for (int i = 0; i <= size; ++i) {
        p.set(x + i, y, WHITE);
        p.set(x + i, y + size, WHITE);
        p.set(x, y + i, WHITE);
        p.set(x + size, y + i, WHITE);
    }
    if (!cross) return;
    for (int i = 0; i <= size; ++i) {
        p.set(x + i, y + i, WHITE);
        p.set(x + size - i, y + i, WHITE);
    }
}
}  // namespace

// The order is the order on screen, since expectedWindow draws entry i on row i.
std::vector<std::string> columnWithNoValues(const std::string& servoText) {
    std::vector<std::string> column;
    for (int i = 0; i < 8; ++i) column.push_back("Analog " + std::to_string(i) + " -1");
    column.push_back("Digital 8 -1");
    column.push_back("Servo 0 " + servoText);
    return column;
}

Picture expectedWindow(const MonitorView& view) {
    Picture p(800, 300, GREY);
    drawText(p, view.outputLabel, 20, 20);
    drawSquare(p, 20, 30, 100, view.outputCross);
    drawSquare(p, 150, 30, 100, view.inputCross);
    drawText(p, view.inputLabel, 150, 20);
    drawText(p, "Pin 7 PWM", 280, 20);
    drawText(p, "0", 280, 40);
    for (size_t row = 0; row < view.column.size(); ++row)
        drawText(p, view.column[row], COLUMN_X, columnBaseline(int(row)));
    return p;
}

std::string readText(const Picture& picture, int x, int y, int cells, Rgb ink) {
    std::string text;
    // A cell that would cross the right edge is not read: from x 780 in an 800-wide picture, two
    // cells fit.
    for (int i = 0; i < cells && x + 8 * i + 8 <= picture.width; ++i) {
        uint8_t bits[OF_BITMAP_GLYPH_HEIGHT] = {};
        for (int r = 0; r < OF_BITMAP_GLYPH_HEIGHT; ++r)
            for (int c = 0; c < OF_BITMAP_GLYPH_WIDTH; ++c)
                if (picture.at(x + 8 * i + c, y - OF_BITMAP_GLYPH_ASCENT + r) == ink) bits[r] |= uint8_t(0x80 >> c);
        char found = 0;
        // Needs an exact match of every row; a blank cell matches the space, tried first.
        for (int ch = ' '; ch <= '~' && !found; ++ch) {
            const uint8_t* glyph = ofBitmapFontGlyph(static_cast<unsigned char>(ch));
            bool same = true;
            for (int r = 0; r < OF_BITMAP_GLYPH_HEIGHT && same; ++r) same = glyph[r] == bits[r];
            if (same) found = char(ch);
        }
        text += found ? found : '?';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}
