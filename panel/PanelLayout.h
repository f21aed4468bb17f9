#pragma once
// PanelLayout: where the panel draws each pin's row, and what a point of the
// window hits. Pure geometry, no drawing: the application and the tests
// share it.
//
// The window holds a status line and a line for what went wrong (usually
// empty) at the top, and below them an area for the rows (by default the
// rest of the window inside its margin; an application that shows more
// gives the rows a smaller area). The rows, one per pin in pin order, fill
// columns top to bottom and then the next column to the right; a column
// holds as many rows as the area's height takes (at least one), so a
// resized window reflows. A row is ROW_HEIGHT high, or PLOT_ROW_HEIGHT for
// a pin that can be an analog input (its plot needs the room; the height
// comes from what the pin can do, not from its mode, so a mode change never
// moves a row). When the columns are more than the area's width shows
// whole, the view scrolls by whole columns (firstColumn): every pin stays
// reachable at any size, and no row is ever drawn in part.
//
// A row, left to right (x from its column's left edge, in pixels; the
// bitmap font's cells are 8 wide):
//
//     0   the pin number, right-aligned in 3 cells
//     32  the analog channel ("A0".."A127"), if any
//     64  the mode's name, 7 cells; a click there opens the mode menu
//     128 the value, 5 cells
//     176 the control, CONTROL_WIDTH wide: a toggle square, a slider, or
//         the plot of an analog input
//     380 an analog input's scale beside its plot: the largest reading at
//         the plot's top edge, 0 at its bottom edge (5 cells)
//
// Text baselines lie BASELINE pixels below a row's top edge.

#include <vector>

struct PanelLayout {
    static constexpr int MARGIN = 8;
    static constexpr int STATUS_BASELINE = 18;   // the status line's baseline
    static constexpr int PROBLEM_BASELINE = 36;  // the problem line's
    static constexpr int TOP = 46;               // the first row's top edge
    static constexpr int ROW_HEIGHT = 20;
    static constexpr int PLOT_ROW_HEIGHT = 36;
    static constexpr int BASELINE = 15;
    // Everything a row draws lies in the band from INK_TOP to inkBottom()
    // (exclusive) below its top edge: the text's glyph boxes (rows 4 to 17),
    // the plot (2 to 31) and its scale, the slider and the toggle. Two
    // pixels of background stay between a row's ink and the next row's.
    static constexpr int INK_TOP = 2;
    static constexpr int inkBottom(int rowHeight) { return rowHeight - 2; }
    static constexpr int COLUMN_WIDTH = 424;
    static constexpr int COLUMN_GAP = 16;
    static constexpr int CHANNEL_X = 32;
    static constexpr int MODE_X = 64;
    static constexpr int MODE_WIDTH = 60;
    static constexpr int VALUE_X = 128;
    static constexpr int CONTROL_X = 176;
    static constexpr int CONTROL_WIDTH = 200;
    static constexpr int SCALE_X = CONTROL_X + CONTROL_WIDTH + 4;
    // The size asked for when a board's rows are first known: columns of at
    // most PREFERRED_ROWS rows, as high as their rows need (70 pins, 16 of
    // them analog inputs: two columns, 880 by 890), and at least MIN_WIDTH
    // wide.
    static constexpr int PREFERRED_ROWS = 35;
    static constexpr int MIN_WIDTH = 640;
    static constexpr int MIN_HEIGHT = 200;

    struct Area {
        int left = 0, top = 0, width = 0, height = 0;
    };
    // The rows' area in a window `width` by `height`: below the two lines,
    // inside the margin.
    static Area rowArea(int width, int height);

    // The layout of the rows in `area`; `plotRows[i]` says whether row i is
    // a PLOT_ROW_HEIGHT one. The first column shown is the first.
    static PanelLayout forArea(const std::vector<bool>& plotRows, Area area);
    static PanelLayout forWindow(const std::vector<bool>& plotRows, int width, int height) {
        return forArea(plotRows, rowArea(width, height));
    }
    // The window size that shows these rows comfortably.
    static void preferredSize(const std::vector<bool>& plotRows, int& width, int& height);

    int rows() const { return int(column_.size()); }
    int columns() const { return columns_; }
    // The columns the area's width shows whole (at least one), and the
    // first of them.
    int visibleColumns() const { return visible_; }
    int firstColumn() const { return first_; }
    // Shows the columns from `column` on, kept within 0..columns() -
    // visibleColumns(); true when that changed the view.
    bool scrollTo(int column);

    // Whether row `index` lies in a column shown.
    bool shown(int index) const {
        const int c = column_[std::size_t(index)];
        return c >= first_ && c < first_ + visible_;
    }
    int column(int index) const { return column_[std::size_t(index)]; }
    // The top-left corner of row `index` (0 = the first pin listed) and its
    // height. Rows in columns not shown lie outside the area.
    int rowLeft(int index) const {
        return area_.left + (column_[std::size_t(index)] - first_) * (COLUMN_WIDTH + COLUMN_GAP);
    }
    int rowTop(int index) const { return area_.top + top_[std::size_t(index)]; }
    int rowHeight(int index) const { return height_[std::size_t(index)]; }
    // The first row of column `column`, rows() past the last column.
    int firstRowOf(int column) const;

    enum class Part { Elsewhere, Mode, Control };
    struct Hit {
        int row = -1;  // -1: no row
        Part part = Part::Elsewhere;
        int controlX = 0;  // Control: x from the control's left edge
    };
    // What the window point (x, y) lies on; rows not shown are never hit.
    Hit hit(int x, int y) const;

    // The same rows in the same places.
    bool operator==(const PanelLayout& o) const {
        return area_.left == o.area_.left && area_.top == o.area_.top && area_.width == o.area_.width &&
               area_.height == o.area_.height && first_ == o.first_ && height_ == o.height_ && top_ == o.top_;
    }
    bool operator!=(const PanelLayout& o) const { return !(*this == o); }

private:
    Area area_;
    std::vector<int> column_, top_, height_;  // per row; top_ from the area's top
    int columns_ = 0, visible_ = 1, first_ = 0;
};
