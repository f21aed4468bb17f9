#pragma once
// PanelLayout: where the panel draws each pin's row, and what a point of the
// window hits. Pure geometry, no drawing: the application and the tests
// share it.
//
// The window holds a status line and a line for what went wrong (usually
// empty) at the top, and then the rows, one per pin
// in pin order, filling columns top to bottom and then the next column to
// the right; as many rows go in a column as the window's height holds, so a
// resized window reflows. A row, left to right (x from its column's left
// edge, in pixels; the bitmap font's cells are 8 wide):
//
//     0   the pin number, right-aligned in 3 cells
//     32  the analog channel ("A0".."A127"), if any
//     64  the mode's name, 7 cells; a click there opens the mode menu
//     128 the value, 5 cells
//     176 the control, CONTROL_WIDTH wide: a toggle square, a slider, or
//         the plot of an analog input
//
// Text baselines lie BASELINE pixels below a row's top edge.

struct PanelLayout {
    static constexpr int MARGIN = 8;
    static constexpr int STATUS_BASELINE = 18;   // the status line's baseline
    static constexpr int PROBLEM_BASELINE = 36;  // the problem line's
    static constexpr int TOP = 46;               // the first row's top edge
    static constexpr int ROW_HEIGHT = 20;
    static constexpr int BASELINE = 15;
    // Everything a row draws lies in the band from INK_TOP to INK_BOTTOM
    // (exclusive) below its top edge: the text's glyph boxes (rows 4 to 17),
    // the plot (2 to 17), the slider and the toggle.
    static constexpr int INK_TOP = 2;
    static constexpr int INK_BOTTOM = 18;
    static constexpr int COLUMN_WIDTH = 392;
    static constexpr int COLUMN_GAP = 16;
    static constexpr int CHANNEL_X = 32;
    static constexpr int MODE_X = 64;
    static constexpr int MODE_WIDTH = 60;
    static constexpr int VALUE_X = 128;
    static constexpr int CONTROL_X = 176;
    static constexpr int CONTROL_WIDTH = 200;
    // The size asked for when a board's rows are first known: at most this
    // many rows in a column (70 pins: two columns, 816 by 754), and never
    // narrower than the status line needs.
    static constexpr int PREFERRED_ROWS = 35;
    static constexpr int MIN_WIDTH = 640;
    static constexpr int MIN_HEIGHT = 200;

    int rows = 0;           // pins shown
    int rowsPerColumn = 1;  // from the window's height

    // The layout of `rowCount` rows in a window `height` pixels high.
    static PanelLayout forWindow(int rowCount, int height);
    // The window size that shows `rowCount` rows comfortably.
    static void preferredSize(int rowCount, int& width, int& height);

    // The top-left corner of row `index` (0 = the first pin listed).
    int rowLeft(int index) const { return MARGIN + (index / rowsPerColumn) * (COLUMN_WIDTH + COLUMN_GAP); }
    int rowTop(int index) const { return TOP + (index % rowsPerColumn) * ROW_HEIGHT; }

    enum class Part { Elsewhere, Mode, Control };
    struct Hit {
        int row = -1;  // -1: no row
        Part part = Part::Elsewhere;
        int controlX = 0;  // Control: x from the control's left edge
    };
    // What the window point (x, y) lies on.
    Hit hit(int x, int y) const;
};
