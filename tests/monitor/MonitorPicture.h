#pragma once
// What the monitor's window must show, pixel by pixel, and the text read
// back from a screenshot of it.
//
// Pixel rules of the kit's drawing at depth 0 (checked by the platform's own
// screenshot test): a filled rectangle (x, y, w, h) covers columns x..x+w-1
// and rows y..y+h-1; its outline covers columns x and x+w over rows y..y+h
// and rows y and y+h over columns x..x+w; a line covers both end pixels and
// one pixel per step between them; the bitmap font's character i at (x, y)
// fills the cell of columns x+8i..x+8i+7 and rows y-11..y+2 with its glyph's
// set bits.

#include <string>
#include <vector>

#include "Picture.h"

// The variable parts of the monitor's window.
struct MonitorView {
    bool outputCross = false;
    bool inputCross = false;
    // The right-hand column, top to bottom: eight analog rows, the digital
    // row and the servo row, exactly as drawn (as many rows as the monitor's
    // pins give it).
    std::vector<std::string> column;
    // The labels over the two squares.
    std::string outputLabel = "Pin 48 OUTPUT";
    std::string inputLabel = "Pin 8 INPUT";
};

// The column of a monitor whose board has sent nothing and whose servo
// angle is `servoText` (e.g. "0.0000000").
std::vector<std::string> columnWithNoValues(const std::string& servoText);

// The whole 800 by 300 window for `view`: grey background 120, the labels,
// the two squares and the column, all at their exact pixels.
Picture expectedWindow(const MonitorView& view);

// The text drawn at baseline (x, y) in the bitmap font, read cell by cell
// from `picture` (`ink`, white unless given, on anything else), up to
// `cells` characters; a cell that matches no printable glyph reads as '?'.
// Trailing blanks are dropped.
std::string readText(const Picture& picture, int x, int y, int cells, Rgb ink = Rgb{255, 255, 255});

// Baseline of row `row` of the column (0..9) and its left edge.
constexpr int COLUMN_X = 400;
constexpr int columnBaseline(int row) { return 20 + 20 * row; }
