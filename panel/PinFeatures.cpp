/*
 * Derives each feature's pins anew from the rows and the user's modes on every update(), compares
 * them with what was asked or attached before, and sends messages as pins come, go or fall due.
 * The sensors are handled pin by pin, the encoder and the motor as one pair each, under number 0.
 * text() and click() work from the state update() left and from what the client has received, so a
 * pair shows as incomplete until update() has set it up.
 */
#include "PinFeatures.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include <firmata-client/ofFormat.h>

namespace {
std::string fixed(double v, int decimals) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}
// The step pin's line and the direction pin's, with their buttons' cells.
constexpr const char* STEPS_LABEL = "steps ";
}  // namespace

bool PinFeatures::isFeatureMode(int mode) {
    return mode == MODE_DHT || mode == MODE_ONEWIRE || mode == MODE_ENCODER || mode == MODE_STEPPER;
}

PinFeatures::PinFeatures(ofQuorbel& board, const std::vector<PanelRow>& rows, const PinSettings& settings)
    : board_(board), rows_(rows), settings_(settings) {}

// Sends nothing to the board. With the pairs empty, the next update() sees the chosen pins as new
// and attaches them again; the number of steps the user set stays.
void PinFeatures::reset() {
    dhtAskedAt_.clear();
    oneWire_.clear();
    encoderPins_.clear();
    stepperPins_.clear();
}

// Counts only modes the user chose, so a pin that merely reports one of these modes is left alone.
// The result follows the order of the rows, which decides who is first in a pair.
std::vector<int> PinFeatures::pinsIn(int mode) const {
    std::vector<int> pins;
    for (const PanelRow& r : rows_)
        if (r.live && settings_.userModeOf(r.pin) == mode) pins.push_back(r.pin);
    return pins;
}

void PinFeatures::update(double now) {
    for (int pin : pinsIn(MODE_DHT)) {
        auto at = dhtAskedAt_.find(pin);
        // A pin without an entry is asked at once. The time kept is that of the question, so a
        // missing answer does not hold up the next one.
        if (at != dhtAskedAt_.end() && now - at->second < DHT_INTERVAL_S) continue;
        dhtAskedAt_[pin] = now;
        board_.requestDHTReading(pin, DHT_TYPE_DHT22);
    }
    const std::vector<int> oneWirePins = pinsIn(MODE_ONEWIRE);
    // erase() returns the entry after the erased one, which keeps the loop valid while pins that
    // left the mode lose their run and results.
    for (auto it = oneWire_.begin(); it != oneWire_.end();)
        it = std::find(oneWirePins.begin(), oneWirePins.end(), it->first) == oneWirePins.end() ? oneWire_.erase(it)
                                                                                                : std::next(it);
    for (int pin : oneWirePins) {
        // Makes an empty entry for a pin new to the mode; having no run, it gets one started below
        // in the same frame.
        OneWire& w = oneWire_[pin];
        if (w.run && w.run->running()) {
            w.run->update();
            // A run that finishes in this very update goes on to the next step, so its results are
            // taken without waiting a frame.
            if (!w.run->finished()) continue;
        }
        // The read flag lets each run's results be copied once, and the pause counts from then: a
        // run seen finished at 12.0 is followed by one at the first update from 13.0 on.
        if (w.run && w.run->finished() && !w.read) {
            w.last = w.run->results();
            w.read = true;
            w.finishedAt = now;
        }
        if (!w.run || (w.read && now - w.finishedAt >= ONEWIRE_INTERVAL_S)) {
            w.run = std::make_unique<ofDS18B20>(board_, pin);
            w.read = false;
            w.run->start();
        }
    }
    followEncoder();
    followStepper();
}

// Acts only when the pair changes. With pins 2 and 3 attached, taking 3 out of the mode detaches
// the encoder and leaves the list empty until there are two pins again.
void PinFeatures::followEncoder() {
    std::vector<int> pins = pinsIn(MODE_ENCODER);
    if (pins.size() > 2) pins.resize(2);
    if (pins == encoderPins_) return;
    if (encoderPins_.size() == 2) board_.encoderDetach(0);
    encoderPins_.clear();
    if (pins.size() < 2) return;
    // The pair is recorded only when the attach succeeds; otherwise it still differs from the
    // chosen pins and is tried again next frame.
    if (board_.encoderAttach(0, pins[0], pins[1])) {
        board_.setEncoderAutoReport(ENCODER_AUTO_ON_CHANGE);
        encoderPins_ = pins;
    }
}

void PinFeatures::followStepper() {
    std::vector<int> pins = pinsIn(MODE_STEPPER);
    if (pins.size() > 2) pins.resize(2);
    if (pins == stepperPins_) return;
    stepperPins_.clear();
    if (pins.size() < 2) return;
    ofStepperConfig config;
    config.wires = STEPPER_DRIVER;
    // The order matters: the first pin is the step pin and the second the direction pin, so of
    // pins 4 and 5, 4 gets the steps row and 5 the go and stop row.
    config.pins = pins;
    if (board_.stepperConfig(0, config)) {
        board_.stepperSetSpeed(0, STEPPER_SPEED);
        board_.requestStepperPosition(0);
        stepperPins_ = pins;
    }
}

std::string PinFeatures::text(int pin) const {
    switch (settings_.userModeOf(pin)) {
    case MODE_DHT: {
        const auto reading = board_.getLastDHTReading(pin);
        if (!reading) return "asking";
        if (reading->failed) return "no reading";
        return fixed(reading->celsius, 1) + " C  " + fixed(reading->humidity, 1) + " %";
    }
    case MODE_ONEWIRE: {
        const auto it = oneWire_.find(pin);
        if (it == oneWire_.end() || !it->second.read) return "searching";
        const std::vector<ofDS18B20::Result>& results = it->second.last;
        if (results.empty()) return "no sensor";
        std::string line = ofToString(int(results.size())) + (results.size() == 1 ? " sensor:" : " sensors:");
        // A sensor that failed keeps its place in the line as "--".
        for (const ofDS18B20::Result& r : results) line += r.ok ? " " + fixed(r.celsius, 2) : " --";
        return line + " C";
    }
    case MODE_ENCODER: {
        // The list holds either no pins or two, so the test for empty is enough before looking at
        // both.
        if (encoderPins_.empty() || (pin != encoderPins_[0] && pin != encoderPins_[1])) return "needs a second pin";
        const auto position = board_.getEncoderPosition(0);
        return position ? "position " + ofToString(int(*position)) : "position ?";
    }
    case MODE_STEPPER: {
        if (stepperPins_.empty() || (pin != stepperPins_[0] && pin != stepperPins_[1])) return "needs a second pin";
        if (pin == stepperPins_[0]) return std::string(STEPS_LABEL) + "[-] " + ofToString(steps_) + " [+]";
        const ofStepperState state = board_.getStepperState(0);
        return std::string("[go] [stop]  ") + (state.moving ? "moving" : "at") +
               (state.known ? " " + ofToString(int(state.position)) : "");
    }
    default: return "";
    }
}

// Finds the button by counting character cells of 8 pixels in the line text() builds, so the two
// must change together.
bool PinFeatures::click(int pin, int controlX) {
    if (settings_.userModeOf(pin) != MODE_STEPPER || stepperPins_.empty()) return false;
    const int cell = controlX / 8;
    if (pin == stepperPins_[0]) {
        const int minus = int(std::string(STEPS_LABEL).size());
        // The number's width moves the plus button. In "steps [-] 200 [+]" minus starts at cell 6
        // and plus at 6 + 4 + 3 + 1 = 14; with -1000 it starts at 16.
        const int plus = minus + 4 + int(ofToString(steps_).size()) + 1;
        if (cell >= minus && cell < minus + 3) steps_ = std::max(-STEPS_MAX, steps_ - STEPS_STEP);
        else if (cell >= plus && cell < plus + 3) steps_ = std::min(STEPS_MAX, steps_ + STEPS_STEP);
        else return false;
        return true;
    }
    if (pin != stepperPins_[1]) return false;
    // "[go]" fills cells 0 to 3 and "[stop]" cells 5 to 10. The result is the client's, so a hit
    // whose call returns false counts as no click.
    if (cell >= 0 && cell < 4) return board_.stepperMove(0, steps_);
    if (cell >= 5 && cell < 11) return board_.stepperStop(0);
    return false;
}
