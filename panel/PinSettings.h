#pragma once
// PinSettings: the model of what the user set in the window, and what each
// row shows because of it.
//
// Choosing a mode in a pin's menu sends SET_PIN_MODE (with the client's
// reporting rules; ANALOG switches its channel on, and leaving ANALOG
// switches it off; PULLUP switches its pin's reporting on) and then asks
// the pin's state (a paced question), so that the row shows the value the board holds in the
// new mode (until the user sets one), not the one of the mode before; a
// click on an
// OUTPUT toggle or a press or drag on a PWM or SERVO slider sets the value,
// which writeValues() writes when it changed. A value set on a pin whose
// mode came from the board first sets that mode through the client. The
// modes and values set this way are kept, and sent again (as forced
// writes) by restore() whenever the view is rebuilt after the board came
// back. PWM and SERVO values go out through the client's writeAnalog,
// which reaches every pin (the extended analog message from pin 16 on).
// With a servo range (--servo-range) every pin put in SERVO mode is
// attached with that pulse range (servoConfig) instead of SET_PIN_MODE.
// The configurable firmware's DHT, ONEWIRE, ENCODER and STEPPER send no
// SET_PIN_MODE: their own messages set the pin up (PinFeatures.h), and the
// row shows what they report instead of a value.
//
// Pins that read. A pin the board reports as INPUT or PULLUP is set to that
// mode once more through the client (takeOver()), which switches its
// port's reporting on; an ANALOG pin gets its channel's reporting switched
// on. So inputs are live without a click, and the client keeps their
// values. Each pin is taken over once per link (forgetTakeOvers() when the
// board is new).
//
// The sampling interval: set by the control or --sampling, and set again
// by restore().
//
// The rows are the panel's (PanelRows.h), indexed by pin; the model reads
// them as they are when called.

#include <array>
#include <vector>

#include "PanelOptions.h"
#include "PanelRows.h"
#include <firmata-client/ofQuorbel.h>

class PinSettings {
public:
    PinSettings(ofQuorbel& board, const std::vector<PanelRow>& rows, const PanelOptions& options);

    // A new board on the line: every reading pin is taken over again.
    void forgetTakeOvers();
    // The view was rebuilt: the sampling interval, then every kept mode and
    // value the pin lists, sent again (values forced).
    void restore();
    // Once a frame: every kept value that differs from the last written.
    void writeValues();

    // The user's choice of `mode` in `pin`'s menu.
    void choose(int pin, int mode);
    // A click on `pin`'s OUTPUT toggle.
    void toggle(int pin);
    // A press or drag on `pin`'s slider, `controlX` pixels from its left
    // edge.
    void slide(int pin, int controlX);
    // The interval chosen with the sampling control.
    void setSampling(int ms);

    // A pin state reply came for a row with controls.
    void takeOver(int pin);
    // The board put its I2C pins in I2C mode: a mode chosen for them before
    // is forgotten, and their state asked.
    void boardTookI2CPins();

    // The mode a row shows: the user's, else the board's report (-1
    // unknown); SERIAL for the rows off limits, the serial port's pins.
    int shownMode(int pin) const;
    // Its value, -1 unknown.
    int shownValue(int pin) const;
    // The mode the user chose for the pin, -1 none.
    int userModeOf(int pin) const { return userMode_[std::size_t(pin)]; }
    // Whether a mode's control is a slider.
    static bool hasSlider(int mode) { return mode == MODE_SERVO || mode == MODE_PWM; }

private:
    void applyMode(int pin, int mode, int previousMode);

    ofQuorbel& board_;
    const std::vector<PanelRow>& rows_;
    int servoMin_, servoMax_;  // -1: the firmware's default range
    int sampling_;             // the interval set, -1 none yet
    std::array<int, TOTAL_PINS> userMode_{};
    std::array<int, TOTAL_PINS> userValue_{};
    std::array<bool, TOTAL_PINS> takenOver_{};  // since the link was opened
};
