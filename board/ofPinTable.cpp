/*
 * Turns what is known about a board's pins into text, from a single capability up to a table of
 * all pins. The table is built in two passes: every cell is made as a string first, then the
 * widest cell of each column sets the padding when the lines are joined. Nothing is kept between
 * calls.
 */
#include <firmata-client/ofPinTable.h>

#include <algorithm>

#include <firmata-client/firmataProtocol.h>

namespace {

struct Row {
    std::string pin, modes, analog, mode, state;
};

std::string padded(const std::string& text, size_t width) {
    // Text wider than the column is returned whole; without the comparison the unsigned
    // subtraction would wrap to a huge length.
    return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

std::string rightAligned(const std::string& text, size_t width) {
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

}  // namespace

bool PinInfo::supports(int wanted) const {
    for (const PinCapability& c : modes)
        if (c.mode == wanted) return true;
    return false;
}

std::string pinModeList(const std::vector<PinCapability>& modes) {
    std::string text;
    for (const PinCapability& c : modes) text += (text.empty() ? "" : ", ") + pinModeName(c.mode);
    return text;
}

std::string capabilityText(const PinCapability& c) {
    // A SERIAL pin's resolution is its role on its port.
    if (c.mode == MODE_SERIAL) return pinModeName(c.mode) + "(" + serialPinRole(c.resolution) + ")";
    return pinModeName(c.mode) + "(" + std::to_string(c.resolution) + ")";
}

std::string formatPinTable(const std::vector<PinInfo>& pins) {
    // The headings are an ordinary row, so they count towards the column widths, and a table
    // without pins still has its heading line.
    std::vector<Row> rows = {{"pin", "modes", "analog", "mode", "state"}};
    for (const PinInfo& p : pins) {
        Row row;
        row.pin = std::to_string(p.pin);
        for (const PinCapability& c : p.modes) row.modes += (row.modes.empty() ? "" : " ") + capabilityText(c);
        if (row.modes.empty()) row.modes = "(none)";
        // A negative channel means the pin has no analog input.
        row.analog = p.analogChannel < 0 ? "-" : std::to_string(p.analogChannel);
        // Until the pin's state is known, its mode and state values mean nothing and are shown as
        // "?".
        row.mode = p.stateKnown ? pinModeName(p.mode) : "?";
        row.state = p.stateKnown ? std::to_string(p.state) : "?";
        rows.push_back(row);
    }
    size_t pinW = 0, modesW = 0, analogW = 0, modeW = 0;
    for (const Row& r : rows) {
        pinW = std::max(pinW, r.pin.size());
        modesW = std::max(modesW, r.modes.size());
        analogW = std::max(analogW, r.analog.size());
        modeW = std::max(modeW, r.mode.size());
    }
    std::string out;
    for (const Row& r : rows) {
        // The state comes last and is not padded, so lines do not end in filler spaces.
        out += rightAligned(r.pin, pinW) + "  " + padded(r.modes, modesW) + "  " + padded(r.analog, analogW) + "  " +
               padded(r.mode, modeW) + "  " + r.state + "\n";
    }
    return out;
}
