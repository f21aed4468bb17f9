#pragma once
// Plot: the latest readings of an analog input as a picture of one line,
// drawn by the kit as two shapes (ofDrawCoverage, one per band), however
// many readings it shows.
//
// The newest reading is the rightmost column, one column per reading, older
// ones to its left; a reading of 0 lies on the bottom row and one of
// `maxValue` on the top row. Each column is inked from the row of its
// reading to the row of the next newer one, so the line stays connected
// when it jumps. Columns without a reading (a short history) stay empty.

#include <cstdint>
#include <list>
#include <vector>

class Plot {
public:
    static constexpr int WIDTH = 200;  // readings shown
    static constexpr int HEIGHT = 30;  // pixels
    // The kit draws a coverage image of at most 16 rows as one shape: the
    // plot goes in two bands of BAND_HEIGHT rows.
    static constexpr int BAND_HEIGHT = HEIGHT / 2;

    // Draws `history` (newest first, as the board client keeps it) scaled
    // to 0..maxValue; readings outside are clamped.
    void render(const std::list<int>& history, int maxValue);

    // As render, but only when `readings` (the number of readings the
    // history has taken, which changes with it: ofQuorbel's
    // getAnalogReadingCount) or `maxValue` differ from the last update's;
    // true when they did. A plot that keeps one input's picture this way
    // draws it again only when a reading came. (Walking the history to
    // compare it costs about as much as drawing it: its nodes lie all over
    // the heap.)
    bool update(const std::list<int>& history, std::uint64_t readings, int maxValue);
    // Goes up by one with every update that drew anew.
    int version() const { return version_; }

    // WIDTH by HEIGHT coverage bytes, top row first.
    const uint8_t* coverage() const { return pixels.data(); }

private:
    std::vector<uint8_t> pixels = std::vector<uint8_t>(WIDTH * HEIGHT, 0);
    std::uint64_t drawnReadings = 0;  // the last update's
    int drawnMax = -1;
    int version_ = 0;
};
