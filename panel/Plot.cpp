/*
 * Draws a history of readings as a connected line of 255s in a byte image of zeros. update()
 * decides from the reading count and the scale whether render() must redraw the whole picture.
 */
#include "Plot.h"

#include <algorithm>

namespace {
// Multiplies in long long so that a large reading cannot overflow. Rows count from the top: 512 of
// 1023 gives 29 - 14 = 15.
int rowOf(int value, int maxValue) {
    const int v = std::clamp(value, 0, maxValue);
    return (Plot::HEIGHT - 1) - int((long long)v * (Plot::HEIGHT - 1) / std::max(maxValue, 1));
}
}  // namespace

void Plot::render(const std::list<int>& history, int maxValue) {
    std::fill(pixels.begin(), pixels.end(), uint8_t(0));
    int column = WIDTH - 1;
    int newerRow = -1;
    for (auto it = history.begin(); it != history.end() && column >= 0; ++it, --column) {
        const int row = rowOf(*it, maxValue);
        // This column joins this reading to the newer one on its right.
        int top = row, bottom = row;
        // The newest reading has no neighbour on its right and inks a single row.
        if (newerRow >= 0) {
            top = std::min(row, newerRow);
            bottom = std::max(row, newerRow);
        }
        for (int r = top; r <= bottom; ++r) pixels[std::size_t(r * WIDTH + column)] = 255;
        newerRow = row;
    }
}

bool Plot::update(const std::list<int>& history, std::uint64_t readings, int maxValue) {
    if (maxValue == drawnMax && readings == drawnReadings) return false;
    drawnReadings = readings;
    drawnMax = maxValue;
    render(history, maxValue);
    ++version_;
    return true;
}
