#pragma once
// Waveform: the simulated analog inputs, one smooth, distinct curve each.
//
// Input i reads the sum of two sines centred on 511.5 with amplitudes that add
// up to 511.5, so the value always lies in 0..1023. The slow sine's frequency
// grows with i, so no two inputs move alike; the seed picks the phases and
// nudges the frequencies by up to 10%, so runs with the same seed match.

#include <array>
#include <cstdint>

class Waveform {
public:
    static constexpr int kInputs = 16;

    explicit Waveform(uint32_t seed);

    // The reading of input (0..kInputs-1) at seconds since the session began.
    int value(int input, double seconds) const;

private:
    struct Curve {
        double slowHz, slowPhase, fastHz, fastPhase;
    };
    std::array<Curve, kInputs> curves_{};
};
