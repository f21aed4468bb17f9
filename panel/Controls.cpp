/*
 * Paints the toggle and slider as bytes, 255 for covered and 0 for empty, and converts between
 * slider columns and values; sliderCoverage places its knob with sliderColumn, so the picture and
 * the click mapping agree.
 */
#include "Controls.h"

#include <algorithm>

std::vector<uint8_t> toggleCoverage(bool on) {
    std::vector<uint8_t> c(TOGGLE_SIZE * TOGGLE_SIZE, 0);
    for (int y = 0; y < TOGGLE_SIZE; ++y)
        for (int x = 0; x < TOGGLE_SIZE; ++x) {
            const bool edge = x == 0 || y == 0 || x == TOGGLE_SIZE - 1 || y == TOGGLE_SIZE - 1;
            const bool inside = x >= 3 && y >= 3 && x < TOGGLE_SIZE - 3 && y < TOGGLE_SIZE - 3;
            if (edge || (on && inside)) c[std::size_t(y * TOGGLE_SIZE + x)] = 255;
        }
    return c;
}

int sliderColumn(int value, int maxValue) {
    // A maximum of 0 would divide by zero below, so it counts as 1.
    const int m = std::max(maxValue, 1);
    const int v = std::clamp(value, 0, m);
    // Adding half the divisor rounds to the nearest column: 90 of 180 gives (35820 + 180) / 360 =
    // 100.
    return int(((long long)v * (SLIDER_WIDTH - 1) * 2 + m) / (2LL * m));
}

int sliderValueAt(int x, int maxValue) {
    const int m = std::max(maxValue, 0);
    const int column = std::clamp(x, 0, SLIDER_WIDTH - 1);
    return int(((long long)column * m * 2 + (SLIDER_WIDTH - 1)) / (2LL * (SLIDER_WIDTH - 1)));
}

std::vector<uint8_t> sliderCoverage(int value, int maxValue) {
    std::vector<uint8_t> c(SLIDER_WIDTH * SLIDER_HEIGHT, 0);
    const int trackTop = SLIDER_HEIGHT / 2 - 1;
    for (int y = trackTop; y < trackTop + 2; ++y)
        std::fill(c.begin() + y * SLIDER_WIDTH, c.begin() + (y + 1) * SLIDER_WIDTH, uint8_t(255));
    const int centre = sliderColumn(value, maxValue);
    // The knob is cut off at the track's ends: value 0 fills columns 0 to 2.
    const int from = std::max(0, centre - KNOB_WIDTH / 2), to = std::min(SLIDER_WIDTH - 1, centre + KNOB_WIDTH / 2);
    for (int y = 0; y < SLIDER_HEIGHT; ++y)
        for (int x = from; x <= to; ++x) c[std::size_t(y * SLIDER_WIDTH + x)] = 255;
    return c;
}
