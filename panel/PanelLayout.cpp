/*
 * Packs rows of two heights into columns and maps window points back to them. forArea() records
 * each row's column, top and height, and hit() searches those records, shifted by the first column
 * that scrollTo() selects. preferredSize() works the other way, trying column heights with
 * columnsFor() until the rows fit the wanted number of columns, so columnsFor() and forArea() must
 * break columns by the same rule.
 */
#include "PanelLayout.h"

#include <algorithm>

namespace {
int heightOf(bool plotRow) { return plotRow ? PanelLayout::PLOT_ROW_HEIGHT : PanelLayout::ROW_HEIGHT; }

// The columns the rows take when a column holds `capacity` pixels of rows
// (and always at least one row).
int columnsFor(const std::vector<bool>& plotRows, int capacity) {
    int columns = plotRows.empty() ? 0 : 1, used = 0;
    for (bool plot : plotRows) {
        const int h = heightOf(plot);
        // With used at 0 a row is placed even if it is too high, so a 36-pixel row in a 20-pixel
        // column gets a column of its own instead of leaving an empty one.
        if (used > 0 && used + h > capacity) {
            ++columns;
            used = 0;
        }
        used += h;
    }
    return columns;
}
}  // namespace

PanelLayout::Area PanelLayout::rowArea(int width, int height) {
    return {MARGIN, TOP, std::max(0, width - 2 * MARGIN), std::max(0, height - TOP - MARGIN)};
}

PanelLayout PanelLayout::forArea(const std::vector<bool>& plotRows, Area area) {
    PanelLayout layout;
    layout.area_ = area;
    int column = 0, used = 0;
    for (bool plot : plotRows) {
        const int h = heightOf(plot);
        if (used > 0 && used + h > area.height) {
            ++column;
            used = 0;
        }
        layout.column_.push_back(column);
        layout.top_.push_back(used);
        layout.height_.push_back(h);
        used += h;
    }
    layout.columns_ = plotRows.empty() ? 0 : column + 1;
    // The last column needs no gap after it, so one gap is added before dividing: width 864 gives
    // 880 / 440 = 2 columns, 863 gives 1.
    layout.visible_ = std::max(1, (area.width + COLUMN_GAP) / (COLUMN_WIDTH + COLUMN_GAP));
    return layout;
}

void PanelLayout::preferredSize(const std::vector<bool>& plotRows, int& width, int& height) {
    const int count = int(plotRows.size());
    // Rounds up: 35 rows make one column, 36 make two.
    const int columns = std::max(1, (count + PREFERRED_ROWS - 1) / PREFERRED_ROWS);
    // The even share of the total is only a first guess, since rows are not split; the search
    // grows it and ends at the latest when one column holds everything.
    int total = 0;
    for (bool plot : plotRows) total += heightOf(plot);
    // The lowest columns that hold the rows in that many columns (row
    // heights are multiples of 4).
    int capacity = std::max(ROW_HEIGHT, (total + columns - 1) / columns);
    while (columnsFor(plotRows, capacity) > columns) capacity += 4;
    width = std::max(MIN_WIDTH, 2 * MARGIN + columns * COLUMN_WIDTH + (columns - 1) * COLUMN_GAP);
    height = std::max(MIN_HEIGHT, TOP + capacity + MARGIN);
}

bool PanelLayout::scrollTo(int column) {
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
    // With 5 columns and 2 visible, the range is 0 to 3.
    const int to = std::clamp(column, 0, std::max(0, columns_ - visible_));
    if (to == first_) return false;
    first_ = to;
    return true;
}

int PanelLayout::firstRowOf(int column) const {
    // The binary search relies on column_ never decreasing, as forArea() fills it.
    return int(std::lower_bound(column_.begin(), column_.end(), column) - column_.begin());
}

PanelLayout::Hit PanelLayout::hit(int x, int y) const {
    Hit h;
    // Points left of the area must go before the division, which truncates toward zero and would
    // put x - left = -5 in column 0.
    if (y < area_.top || x < area_.left) return h;
    const int pitch = COLUMN_WIDTH + COLUMN_GAP;
    const int shownColumn = (x - area_.left) / pitch;
    if (shownColumn >= visible_) return h;
    const int dx = x - area_.left - shownColumn * pitch;
    // The 16-pixel gap between columns belongs to no row.
    if (dx >= COLUMN_WIDTH) return h;
    const int column = first_ + shownColumn;
    for (int row = firstRowOf(column); row < rows() && column_[std::size_t(row)] == column; ++row) {
        const int top = rowTop(row);
        if (y < top || y >= top + rowHeight(row)) continue;
        h.row = row;
        if (dx >= MODE_X - 4 && dx < MODE_X - 4 + MODE_WIDTH) {
            h.part = Part::Mode;
        } else if (dx >= CONTROL_X && dx < CONTROL_X + CONTROL_WIDTH) {
            h.part = Part::Control;
            h.controlX = dx - CONTROL_X;
        }
        return h;
    }
    return h;
}
