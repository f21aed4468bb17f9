/*
 * Copies the client's pin tables into one row per pin and answers what a row's modes allow. The
 * rows are a snapshot, so they have to be built again when the board lists its pins anew.
 */
#include "PanelRows.h"

#include <algorithm>

namespace {
constexpr int SERVO_MAX = 180;
}

bool PanelRow::lists(int mode) const { return std::find(modes.begin(), modes.end(), mode) != modes.end(); }

int PanelRow::maxValue(int mode) const {
    if (mode == MODE_SERVO) return SERVO_MAX;
    // Both vectors share one index per mode. 10 bits give 1023; the cap at 16 bits gives 65535 at
    // most and keeps the shift within int.
    for (std::size_t i = 0; i < modes.size(); ++i)
        if (modes[i] == mode) return (1 << std::min(resolutions[i], 16)) - 1;
    return 1;
}

std::vector<PanelRow> panelRowsOf(const ofQuorbel& board) {
    std::vector<PanelRow> rows;
    const int count = board.getCapabilityPinCount();
    for (int pin = 0; pin < count; ++pin) {
        PanelRow row;
        row.pin = pin;
        row.channel = board.getAnalogChannel(pin);
        for (const PinCapability& m : board.getSupportedModes(pin)) {
            row.modes.push_back(m.mode);
            row.resolutions.push_back(m.resolution);
        }
        row.live = !board.isPinOffLimits(pin);
        // Asks what the pin supports, not its present mode, so changing a mode does not alter
        // which rows are plot rows.
        row.plot = board.supportsMode(pin, MODE_ANALOG);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<bool> plotRowsOf(const std::vector<PanelRow>& rows) {
    std::vector<bool> plots;
    for (const PanelRow& r : rows) plots.push_back(r.plot);
    return plots;
}

bool listsI2C(const std::vector<PanelRow>& rows) {
    return std::any_of(rows.begin(), rows.end(), [](const PanelRow& r) { return r.lists(MODE_I2C); });
}
