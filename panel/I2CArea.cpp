/*
 * Turns the state of the I2C view into lines of text with buttons, and clicks on those buttons
 * into requests to the board. compose() builds the text and the button cells in one pass; lines()
 * keeps the text, while click() composes again, keeps the buttons and hands the one hit to act().
 * Register data comes back through the reply event into onReply(), scan results through update(),
 * which has to be called repeatedly while a scan runs. The flags for scanning, live reading and
 * awaiting decide which replies count and which buttons respond.
 */
#include "I2CArea.h"

#include <algorithm>
#include <cstdio>

namespace {

// Keeps the low byte only: 10 gives "0A" and 0x12A gives "2A".
std::string hex2(int v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X", unsigned(v) & 0xFF);
    return buf;
}

// Appends `text` to `line`; as a button of `action` when `button`.
template <typename Add>
void put(std::string& line, const std::string& text, Add addButton) {
    // Runs before the append, so the line's length is the button's first cell: after the nine
    // characters of "I2C bus  ", "[scan]" takes cells 9 to 14.
    addButton(int(line.size()), int(text.size()));
    line += text;
}

}  // namespace

I2CArea::I2CArea(ofQuorbel& board)
    : board_(board),
      scan_(std::make_unique<ofI2CScan>(board)),
      replies_(ofAddListener(board.i2cReplyEvent, [this](const ofI2CReply& reply) { onReply(reply); })) {}

void I2CArea::reset(bool busListed) {
    // A board that stayed on (a silence, not a restart) would go on reading.
    stopLive();
    // live_ and chosen_ may be cleared only from here on, since stopLive() needs both. reg_ and
    // value_ are left alone, so the register picked carries over to the next view.
    listed_ = busListed;
    scanned_ = scanning_ = false;
    configured_ = false;
    configuredTold_ = true;
    found_.clear();
    chosen_ = -1;
    live_ = awaiting_ = dumpKnown_ = false;
    dump_.clear();
    // A scan under way belongs to the view before.
    scan_ = std::make_unique<ofI2CScan>(board_);
}

void I2CArea::update() {
    if (!scanning_) return;
    scan_->update();
    if (!scan_->finished()) return;
    scanning_ = false;
    scanned_ = true;
    found_ = scan_->found();
    if (!found_.empty()) chosen_ = found_.front();
}

bool I2CArea::takeConfigured() {
    if (configuredTold_) return false;
    configuredTold_ = true;
    return true;
}

// Does nothing once configured_ is set, here or by a scan, so the config goes out ahead of the
// first read or write and is not repeated with later ones.
void I2CArea::turnOn() {
    if (configured_) return;
    configured_ = true;
    configuredTold_ = false;
    board_.i2cConfig(0);
}

void I2CArea::readOnce() {
    turnOn();
    awaiting_ = true;
    board_.i2cRead(chosen_, page(), DUMP_REGISTERS);
}

void I2CArea::startLive() {
    turnOn();
    live_ = true;
    board_.i2cReadContinuous(chosen_, page(), DUMP_REGISTERS);
}

// Clamping can leave the page as it was: 0xF8 plus 16 stops at 0xFF, still page F0, and nothing is
// sent. One step up from 0x0F gives 0x10, a new page.
void I2CArea::pickRegister(int reg) {
    const int before = page();
    reg_ = std::clamp(reg, 0, 0xFF);
    if (page() == before) return;
    // The dump shown belongs to the page before.
    const bool shown = dumpKnown_ || awaiting_;
    dumpKnown_ = awaiting_ = false;
    dump_.clear();
    if (chosen_ < 0 || scanning_) return;
    if (live_) {
        // Off and on again, because the running read was started for the old page.
        stopLive();
        startLive();
    } else if (shown) {
        readOnce();
    }
}

// Sends the stop to chosen_, so it has to run before the chosen device changes.
void I2CArea::stopLive() {
    if (!live_) return;
    live_ = false;
    board_.i2cStopReading(chosen_);
}

void I2CArea::onReply(const ofI2CReply& reply) {
    // The scan's own reads, and replies of other devices, are not the dump.
    if (scanning_ || reply.address != chosen_ || reply.reg != page() || !(awaiting_ || live_)) return;
    awaiting_ = false;
    // An empty reply counts as known too; compose() shows it as "no answer".
    dumpKnown_ = true;
    dump_ = reply.data;
}

void I2CArea::compose(std::vector<std::string>& lines, std::vector<Button>& buttons) const {
    lines.assign(LINES, "");
    const auto button = [&buttons](Action action, int arg, int line) {
        // Action, argument and line are captured by value, since put() calls the result after this
        // outer lambda has returned.
        return [&buttons, action, arg, line](int cell, int cells) { buttons.push_back({action, arg, line, cell, cells}); };
    };
    const auto text = [](int, int) {};

    put(lines[0], "I2C bus  ", text);
    put(lines[0], "[scan]", button(Action::Scan, 0, 0));
    if (scan_->running())
        lines[0] += scan_->current() >= 0 ? "  scanning " + hex2(scan_->current()) : "  asking for the pins";

    if (scanning_ || !scanned_) {
        lines[1] = scanning_ ? "" : "not scanned yet";
    } else if (scan_->state() != ofI2CScan::State::Done && found_.empty()) {
        lines[1] = scan_->problem().substr(0, CELLS);
    } else if (found_.empty()) {
        lines[1] = "found nothing";
    } else {
        for (int i = 0; i < int(found_.size()) && i < SLOTS_PER_LINE * FOUND_LINES; ++i) {
            const int line = 1 + i / SLOTS_PER_LINE;
            if (lines[line].empty()) lines[line] = line == 1 ? "found" : "     ";
            const int a = found_[std::size_t(i)];
            // Both forms are five characters, so choosing another address shifts nothing, and a
            // full line is 5 + 6 * 5 = 35 characters, within CELLS.
            put(lines[line], a == chosen_ ? " [" + hex2(a) + "]" : "  " + hex2(a) + " ", button(Action::Pick, a, line));
        }
    }

    lines[3] = "device " + (chosen_ >= 0 ? hex2(chosen_) : std::string("--")) + "  ";
    put(lines[3], "[read]", button(Action::Read, 0, 3));
    lines[3] += " ";
    put(lines[3], live_ ? "[stop]" : "[live]", button(Action::Live, 0, 3));
    if (dumpKnown_ && dump_.empty()) lines[3] += "  no answer";

    for (int row = 0; row < 2; ++row) {
        std::string& line = lines[std::size_t(4 + row)];
        line = hex2(page() + row * 8) + ":";
        for (int i = row * 8; i < row * 8 + 8; ++i)
            line += " " + (dumpKnown_ && i < int(dump_.size()) ? hex2(dump_[std::size_t(i)]) : std::string("--"));
    }

    const auto stepper = [&](int line, const char* label, Action action, int value) {
        lines[std::size_t(line)] = label;
        put(lines[std::size_t(line)], "[--]", button(action, -16, line));
        put(lines[std::size_t(line)], "[-]", button(action, -1, line));
        lines[std::size_t(line)] += " " + hex2(value) + " ";
        put(lines[std::size_t(line)], "[+]", button(action, 1, line));
        put(lines[std::size_t(line)], "[++]", button(action, 16, line));
    };
    stepper(6, "reg   ", Action::Reg, reg_);
    stepper(7, "value ", Action::Value, value_);
    put(lines[8], "[write " + hex2(value_) + " to " + hex2(reg_) + "]", button(Action::Write, 0, 8));
}

std::vector<std::string> I2CArea::lines() const {
    std::vector<std::string> out;
    std::vector<Button> buttons;
    compose(out, buttons);
    return out;
}

bool I2CArea::click(int x, int y, int lineHeight) {
    // Negative points are refused before dividing: integer division rounds toward zero, so x = -3
    // would land in cell 0.
    if (x < 0 || y < 0 || lineHeight <= 0) return false;
    const int line = y / lineHeight, cell = x / 8;
    std::vector<std::string> unused;
    std::vector<Button> buttons;
    compose(unused, buttons);
    for (const Button& b : buttons) {
        if (b.line != line || cell < b.cell || cell >= b.cell + b.cells) continue;
        act(b);
        return true;
    }
    return false;
}

void I2CArea::act(const Button& b) {
    switch (b.action) {
    case Action::Scan:
        if (scanning_) return;
        stopLive();
        awaiting_ = false;
        // The scan sends the config itself.
        configured_ = true;
        configuredTold_ = false;
        scanning_ = true;
        scan_->start();
        update();  // a board without I2C pins ends it at once
        return;
    // The steppers work during a scan as well; pickRegister() then moves the page but sends
    // nothing.
    case Action::Reg: pickRegister(reg_ + b.arg); return;
    case Action::Value: value_ = std::clamp(value_ + b.arg, 0, 0xFF); return;
    default: break;
    }
    // The device's buttons wait for a device and for the scan.
    if (scanning_) return;
    switch (b.action) {
    case Action::Pick:
        if (b.arg == chosen_) return;
        stopLive();
        chosen_ = b.arg;
        dumpKnown_ = awaiting_ = false;
        dump_.clear();
        return;
    case Action::Read:
        if (chosen_ >= 0 && !live_) readOnce();
        return;
    case Action::Live:
        if (chosen_ < 0) return;
        if (live_) {
            stopLive();
            return;
        }
        startLive();
        return;
    case Action::Write:
        if (chosen_ < 0) return;
        turnOn();
        board_.i2cWrite(chosen_, {static_cast<unsigned char>(reg_), static_cast<unsigned char>(value_)});
        if (!live_) readOnce();
        return;
    default: return;
    }
}
