#pragma once
// The pictures of a row's controls, as coverage images that the kit draws as
// one shape each (ofDrawCoverage): drawing every control of a 70-pin board
// as rectangles would cost the software renderer several shapes a row.
//
//   toggle  a TOGGLE_SIZE square outline, filled when on
//   slider  a track 2 pixels high across SLIDER_WIDTH, and a knob
//           KNOB_WIDTH wide and SLIDER_HEIGHT high centred on the value's
//           column: column round(value * (SLIDER_WIDTH - 1) / maxValue)

#include <cstdint>
#include <vector>

constexpr int TOGGLE_SIZE = 12;
constexpr int SLIDER_WIDTH = 200;
constexpr int SLIDER_HEIGHT = 14;
constexpr int KNOB_WIDTH = 5;

// TOGGLE_SIZE by TOGGLE_SIZE bytes.
std::vector<uint8_t> toggleCoverage(bool on);

// SLIDER_WIDTH by SLIDER_HEIGHT bytes for `value` in 0..maxValue (clamped).
std::vector<uint8_t> sliderCoverage(int value, int maxValue);

// The slider's column of `value`, and the value of column `x` (clamped to
// the track): the inverse, rounding to the nearest value.
int sliderColumn(int value, int maxValue);
int sliderValueAt(int x, int maxValue);
