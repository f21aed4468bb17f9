#pragma once
// MonitorSetup: which pins the monitor drives and shows.
//
//   outputPin     digital output, switched by the output square (default 48)
//   inputPin      digital input, shown in the input square (default 8)
//   servoPin      servo, swept and dragged (default 0); NO_SERVO: none at all
//   analogInputs  analog inputs 0..analogInputs-1 reported and shown
//                 (default 8)
//
// The defaults are the monitor's fixed wiring; the command line can change
// each (MonitorOptions.h). Three different pins: one role per pin.

#include <string>

struct MonitorSetup {
    static constexpr int NO_SERVO = -1;

    int outputPin = 48;
    int inputPin = 8;
    int servoPin = 0;
    int analogInputs = 8;

    bool hasServo() const { return servoPin != NO_SERVO; }
};
