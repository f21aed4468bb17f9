/*
 * Keeps the user's mode and value for each pin, apart from what the board reports, and turns them
 * into client calls. Modes go out at once through applyMode(), while values wait for
 * writeValues(), so of several changes between two of its calls only the last is sent. restore()
 * replays what was kept, and the shown mode puts the user's choice before the board's report. Pin
 * numbers index the arrays and the rows directly, so a caller must pass a pin that has a row.
 */
#include "PinSettings.h"

#include "Controls.h"
#include "PinFeatures.h"

namespace {
bool isReadingMode(int mode) { return mode == MODE_INPUT || mode == MODE_PULLUP; }
}  // namespace

PinSettings::PinSettings(ofQuorbel& board, const std::vector<PanelRow>& rows, const PanelOptions& options)
    : board_(board),
      rows_(rows),
      servoMin_(options.servoMin),
      servoMax_(options.servoMax),
      sampling_(options.sampling) {
    // The arrays start as zeros, which would count as a mode and a value the user had set; -1
    // means none.
    userMode_.fill(-1);
    userValue_.fill(-1);
}

void PinSettings::forgetTakeOvers() { takenOver_.fill(false); }

void PinSettings::restore() {
    if (sampling_ > 0) board_.setSamplingInterval(sampling_);
    for (const PanelRow& r : rows_) {
        const int mode = userMode_[std::size_t(r.pin)];
        // A mode this board does not list is skipped but stays kept, so a later board that lists
        // it gets it.
        if (mode < 0 || !r.live || !r.lists(mode)) continue;
        takenOver_[std::size_t(r.pin)] = true;
        applyMode(r.pin, mode, -1);
        const int value = userValue_[std::size_t(r.pin)];
        if (value < 0) continue;
        // Forced, because an ordinary write leaves out a value equal to the last one written, and
        // the board may have lost it since.
        if (mode == MODE_OUTPUT) board_.writeDigital(r.pin, value, true);
        if (mode == MODE_PWM || mode == MODE_SERVO) board_.writeAnalog(r.pin, value, true);
    }
}

void PinSettings::writeValues() {
    for (const PanelRow& r : rows_) {
        const int value = userValue_[std::size_t(r.pin)];
        if (value < 0 || !r.live) continue;
        // Goes by the client's mode, not the user's, so a value is not written while the client
        // has the pin in a mode that takes none.
        switch (board_.getPinMode(r.pin)) {
        case MODE_OUTPUT: board_.writeDigital(r.pin, value); break;
        case MODE_PWM:
        case MODE_SERVO: board_.writeAnalog(r.pin, value); break;
        default: break;
        }
    }
}

void PinSettings::choose(int pin, int mode) {
    // Read before the new mode is stored, since shownMode() would then return that one and
    // applyMode() could not tell that the pin is leaving ANALOG.
    const int previous = shownMode(pin);
    userMode_[std::size_t(pin)] = mode;
    // A value belongs to its mode: a PWM value of 200 must not go out as a servo position.
    userValue_[std::size_t(pin)] = -1;
    takenOver_[std::size_t(pin)] = true;
    applyMode(pin, mode, previous);
    if (!PinFeatures::isFeatureMode(mode)) board_.askPinState(pin);
}

void PinSettings::toggle(int pin) {
    // Read before the mode can change, as the value depends on it. Only a shown 1 turns to 0; 0
    // and unknown (-1) both turn to 1.
    const int now = shownValue(pin);
    if (board_.getPinMode(pin) != MODE_OUTPUT) applyMode(pin, MODE_OUTPUT, -1);
    userMode_[std::size_t(pin)] = MODE_OUTPUT;
    userValue_[std::size_t(pin)] = now == 1 ? 0 : 1;
}

void PinSettings::slide(int pin, int controlX) {
    const int mode = shownMode(pin);
    if (!hasSlider(mode)) return;
    // Sets the mode only while the client holds another, so a drag does not repeat it with every
    // movement.
    if (board_.getPinMode(pin) != mode) applyMode(pin, mode, -1);
    userMode_[std::size_t(pin)] = mode;
    userValue_[std::size_t(pin)] = sliderValueAt(controlX, rows_[std::size_t(pin)].maxValue(mode));
}

void PinSettings::setSampling(int ms) {
    sampling_ = ms;
    board_.setSamplingInterval(ms);
}

void PinSettings::takeOver(int pin) {
    // A late state reply must not undo the user's choice. The pin is marked whatever mode it
    // reports, so later replies change nothing until the marks are cleared.
    if (takenOver_[std::size_t(pin)] || userMode_[std::size_t(pin)] >= 0) return;
    takenOver_[std::size_t(pin)] = true;
    const int mode = board_.getReportedPinMode(pin);
    if (isReadingMode(mode)) applyMode(pin, mode, -1);
    const int channel = rows_[std::size_t(pin)].channel;
    if (mode == MODE_ANALOG && channel >= 0 && channel < TOTAL_ANALOG_PINS)
        board_.setAnalogReporting(channel, REPORT_ON);
}

void PinSettings::boardTookI2CPins() {
    for (const PanelRow& r : rows_) {
        if (!r.live || !r.lists(MODE_I2C)) continue;
        userMode_[std::size_t(r.pin)] = userValue_[std::size_t(r.pin)] = -1;
        board_.askPinState(r.pin);
    }
}

// A previousMode of -1 means that no channel has to be switched off. For a pin on channel 2 going
// from ANALOG to PWM, the mode is set first and then the channel's reporting is switched off.
void PinSettings::applyMode(int pin, int mode, int previousMode) {
    const int channel = rows_[std::size_t(pin)].channel;
    if (mode == MODE_SERVO && servoMin_ >= 0)
        board_.servoConfig(pin, servoMin_, servoMax_);
    else if (!PinFeatures::isFeatureMode(mode))
        board_.setPinMode(pin, mode);
    const bool channelKnown = channel >= 0 && channel < TOTAL_ANALOG_PINS;
    if (channelKnown && mode == MODE_ANALOG) board_.setAnalogReporting(channel, REPORT_ON);
    if (channelKnown && previousMode == MODE_ANALOG && mode != MODE_ANALOG)
        board_.setAnalogReporting(channel, REPORT_OFF);
}

int PinSettings::shownMode(int pin) const {
    // The rows off limits are the serial port's pins (the firmware lists no
    // mode for them, other boards SERIAL alone): never asked, they show SERIAL.
    const PanelRow& row = rows_[std::size_t(pin)];
    if (!row.live) return MODE_SERIAL;
    const int user = userMode_[std::size_t(pin)];
    return user >= 0 ? user : board_.getReportedPinMode(pin);
}

int PinSettings::shownValue(int pin) const {
    const int mode = shownMode(pin);
    // Those show what the feature reports (PinFeatures.h).
    if (PinFeatures::isFeatureMode(mode) && userMode_[std::size_t(pin)] == mode) return -1;
    // The client's value for a pin counts only while the client has it in the mode shown. Analog
    // readings are kept by channel and need no such test.
    const bool ours = board_.getPinMode(pin) == mode;
    int value = -1;
    switch (mode) {
    case MODE_INPUT:
    case MODE_PULLUP:
    case MODE_OUTPUT:
        if (ours) value = board_.readDigital(pin);
        break;
    case MODE_ANALOG: {
        const int channel = rows_[std::size_t(pin)].channel;
        if (channel >= 0 && channel < TOTAL_ANALOG_PINS) return board_.readAnalog(channel);
        break;
    }
    case MODE_PWM: if (ours) value = board_.readPwm(pin); break;
    case MODE_SERVO: if (ours) value = board_.readServo(pin); break;
    default: break;
    }
    // The client's own value comes first, then the user's, then the state the board reported: with
    // nothing from the client and 128 set on a slider, the row shows 128.
    if (value < 0 && userValue_[std::size_t(pin)] >= 0 && ours) value = userValue_[std::size_t(pin)];
    return value >= 0 ? value : int(board_.getReportedPinState(pin));
}
