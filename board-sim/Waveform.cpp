/*
 * Draws sixteen curves from one seed in the constructor, then computes each reading from the time
 * alone, so value() keeps no state and takes times in any order.
 */
#include "Waveform.h"

#include <cmath>
#include <random>

namespace {
constexpr double kTwoPi = 6.283185307179586;
constexpr double kMid = 511.5;
constexpr double kSlowShare = 0.7;  // of the amplitude; the fast sine has the rest
}  // namespace

Waveform::Waveform(uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> phase(0.0, kTwoPi);
    std::uniform_real_distribution<double> nudge(0.9, 1.1);
    for (int i = 0; i < kInputs; ++i) {
        // Braced initialisers run left to right, which fixes the order of the random draws. Before
        // the nudge, the slow sine runs at 0.15 Hz for input 0 and 1.2 Hz for input 15.
        curves_[i] = {(0.15 + 0.07 * i) * nudge(random), phase(random), (0.5 + 0.1 * i) * nudge(random), phase(random)};
    }
}

int Waveform::value(int input, double seconds) const {
    const Curve& c = curves_[input];
    double v = kMid + kMid * (kSlowShare * std::sin(kTwoPi * c.slowHz * seconds + c.slowPhase) +
                              (1.0 - kSlowShare) * std::sin(kTwoPi * c.fastHz * seconds + c.fastPhase));
    long r = std::lround(v);
    return int(r < 0 ? 0 : r > 1023 ? 1023 : r);
}
