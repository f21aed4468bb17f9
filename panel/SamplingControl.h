#pragma once
// SamplingControl: the board's sampling interval (how often it sends every
// reporting analog input), at the right end of the status line:
//
//     sampling [-] 19 ms [+]
//
// A click on "[-]" or "[+]" picks the next shorter or longer of STEPS (from
// any interval, also one given on the command line that is no step). Pure
// geometry and text, no drawing: the application draws text() at left(),
// and the tests share it.

#include <string>

class SamplingControl {
public:
    static constexpr int STEPS[] = {1, 2, 5, 10, 19, 50, 100, 200, 500, 1000};
    // The firmware's interval before any is set.
    static constexpr int DEFAULT_MS = 19;

    // The step after `ms` in `direction` (-1 shorter, +1 longer); `ms`
    // itself at either end.
    static int stepFrom(int ms, int direction);

    // "sampling [-] 19 ms [+]".
    static std::string text(int ms);
    // Its width in pixels (8 a character).
    static int width(int ms) { return 8 * int(text(ms).size()); }
    // Its left edge in a window `windowWidth` wide: right-aligned inside the
    // margin.
    static int left(int windowWidth, int ms);

    // For window point (x, y): -1 on "[-]", +1 on "[+]", 0 elsewhere. The
    // control's baseline is `baseline`; a button's band runs from 15 pixels
    // above it to 5 below.
    static int hit(int x, int y, int windowWidth, int ms, int baseline);
};
