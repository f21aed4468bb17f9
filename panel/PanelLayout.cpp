/*
 * Turns a row count and window height into rows per column, then maps a window point back to its
 * row by undoing the same arithmetic.
 */
#include "PanelLayout.h"

#include <algorithm>

PanelLayout PanelLayout::forWindow(int rowCount, int height) {
    PanelLayout layout;
    layout.rows = rowCount;
    layout.rowsPerColumn = std::max(1, (height - TOP - MARGIN) / ROW_HEIGHT);
    return layout;
}

void PanelLayout::preferredSize(int rowCount, int& width, int& height) {
    const int perColumn = std::clamp(rowCount, 1, PREFERRED_ROWS);
    // Rounds up, so 36 rows at 35 per column give 70 / 35 = 2 columns.
    const int columns = (std::max(rowCount, 1) + perColumn - 1) / perColumn;
    width = std::max(MIN_WIDTH, 2 * MARGIN + columns * COLUMN_WIDTH + (columns - 1) * COLUMN_GAP);
    height = std::max(MIN_HEIGHT, TOP + perColumn * ROW_HEIGHT + MARGIN);
}

PanelLayout::Hit PanelLayout::hit(int x, int y) const {
    Hit h;
    if (y < TOP || x < MARGIN) return h;
    const int column = (x - MARGIN) / (COLUMN_WIDTH + COLUMN_GAP);
    const int inColumn = (y - TOP) / ROW_HEIGHT;
    if (inColumn >= rowsPerColumn) return h;
    const int row = column * rowsPerColumn + inColumn;
    if (row >= rows) return h;
    const int dx = x - rowLeft(row);
    if (dx >= COLUMN_WIDTH) return h;
    h.row = row;
    if (dx >= MODE_X - 4 && dx < MODE_X - 4 + MODE_WIDTH) {
        h.part = Part::Mode;
    } else if (dx >= CONTROL_X && dx < CONTROL_X + CONTROL_WIDTH) {
        h.part = Part::Control;
        h.controlX = dx - CONTROL_X;
    }
    return h;
}
