#pragma once
// PinFeatures: the configurable firmware's features on the pins the user
// put in their modes, each shown as a line of text in its row's control
// area (the row's value cells stay empty):
//
//   DHT      a DHT22 reading asked once a second:  "23.4 C  45.0 %"
//   ONEWIRE  the DS18B20 sensors of the pin's bus and their temperatures,
//            read again a second after each run (ofDS18B20.h):
//            "2 sensors: 21.50 21.50 C"
//   ENCODER  the first two pins in ENCODER mode, in pin order, are encoder
//            0 (attached, reporting on change): both rows "position -15"
//   STEPPER  the first two pins in STEPPER mode are motor 0, a driver with
//            its step and direction pins, at STEPPER_SPEED steps a second:
//            the step pin's row sets the steps, "steps [-] 200 [+]" ([-]
//            and [+] by STEPS_STEP), the direction pin's row moves and
//            stops it and shows where it is: "[go] [stop]  at 200"
//
// Choosing one of these modes sends no SET_PIN_MODE (PinSettings.h): the
// feature's own messages put the pin in its mode (and on the firmware any
// SET_PIN_MODE drops the DHT sensor). reset() forgets everything attached
// and running, for a new board.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PanelRows.h"
#include "PinSettings.h"
#include <firmata-client/ofDS18B20.h>
#include <firmata-client/ofQuorbel.h>

class PinFeatures {
public:
    static constexpr double DHT_INTERVAL_S = 1.0;
    static constexpr double ONEWIRE_INTERVAL_S = 1.0;
    static constexpr int STEPS_STEP = 100;
    static constexpr int STEPS_MAX = 10000;
    static constexpr double STEPPER_SPEED = 500;

    // Whether `mode` is shown here.
    static bool isFeatureMode(int mode);

    PinFeatures(ofQuorbel& board, const std::vector<PanelRow>& rows, const PinSettings& settings);

    void reset();
    // Once a frame while the rows are up, after the client's update().
    void update(double now);
    // The row's line ("" when its pin shows none of the features).
    std::string text(int pin) const;
    // A click `controlX` pixels into the row's control area; whether it hit
    // a button.
    bool click(int pin, int controlX);

private:
    std::vector<int> pinsIn(int mode) const;
    void followEncoder();
    void followStepper();

    ofQuorbel& board_;
    const std::vector<PanelRow>& rows_;
    const PinSettings& settings_;
    std::map<int, double> dhtAskedAt_;
    struct OneWire {
        std::unique_ptr<ofDS18B20> run;
        std::vector<ofDS18B20::Result> last;
        bool read = false;  // a run has finished
        double finishedAt = 0;
    };
    std::map<int, OneWire> oneWire_;
    std::vector<int> encoderPins_;  // attached as encoder 0
    std::vector<int> stepperPins_;  // configured as motor 0
    int steps_ = 200;
};
