/*
 * Lays out one right-aligned line of text and maps clicks back to its two buttons, measuring both
 * from the same string width.
 */
#include "SamplingControl.h"

#include <firmata-client/ofFormat.h>

namespace {
constexpr int MARGIN = 8, CELL = 8;
const std::string LABEL = "sampling ", SHORTER = "[-]", LONGER = "[+]";
}  // namespace

int SamplingControl::stepFrom(int ms, int direction) {
    if (direction < 0) {
        // STEPS ascends, so the last smaller entry is the nearest one: 30 gives 19, and 1 stays 1.
        int best = ms;
        for (int step : STEPS)
            if (step < ms) best = step;
        return best;
    }
    for (int step : STEPS)
        if (step > ms) return step;
    return ms;
}

std::string SamplingControl::text(int ms) { return LABEL + SHORTER + " " + ofToString(ms) + " ms " + LONGER; }

int SamplingControl::left(int windowWidth, int ms) { return windowWidth - MARGIN - width(ms); }

int SamplingControl::hit(int x, int y, int windowWidth, int ms, int baseline) {
    if (y < baseline - 15 || y >= baseline + 5) return 0;
    // `ms` must be the value drawn: one more digit moves "[-]" 8 pixels left, while "[+]" stays at
    // windowWidth - 32.
    const int at = left(windowWidth, ms);
    const int shorter = at + CELL * int(LABEL.size());
    const int longer = at + width(ms) - CELL * int(LONGER.size());
    if (x >= shorter && x < shorter + CELL * int(SHORTER.size())) return -1;
    if (x >= longer && x < longer + CELL * int(LONGER.size())) return 1;
    return 0;
}
