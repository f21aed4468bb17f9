#pragma once
// PanelRow: one pin of the board as the panel shows it, from the client's
// pin tables (the capability and analog mapping replies): its number, its
// analog channel, the modes it lists with their resolutions, and whether it
// has controls at all. panelRowsOf() builds one row per pin the latest
// capability reply listed, in pin order, so a row's index is its pin.
//
// A pin has controls unless the client keeps it off limits
// (ofQuorbel::isPinOffLimits: it lists no mode, or SERIAL alone, and may
// carry this very line): such a row is greyed, has no menu and no control,
// and the panel sends it nothing.

#include <vector>

#include <firmata-client/ofQuorbel.h>

struct PanelRow {
    int pin = 0;
    int channel = -1;  // analog channel, -1 none
    std::vector<int> modes;
    std::vector<int> resolutions;  // bits, one per mode
    bool live = false;  // not off limits: a menu and controls
    bool plot = false;  // can be an analog input: a plot row, whatever its mode

    // Whether the pin lists `mode`.
    bool lists(int mode) const;
    // The largest value of `mode` on this pin: 180 for SERVO (degrees),
    // else from the mode's resolution (1 when the pin does not list it).
    int maxValue(int mode) const;
};

// The rows of every pin the client's capability table holds.
std::vector<PanelRow> panelRowsOf(const ofQuorbel& board);

// Per row, whether it is a plot row (PanelLayout's plotRows).
std::vector<bool> plotRowsOf(const std::vector<PanelRow>& rows);

// Whether any row lists I2C: the board has an I2C bus.
bool listsI2C(const std::vector<PanelRow>& rows);
