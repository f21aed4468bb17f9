#pragma once
// MonitorCheck: which parts of the monitor's set-up can work on this board?
//
// The monitor (firmata-monitor) sets up, in this order, the parts of its
// MonitorSetup (MonitorSetup.h): the output pin as an OUTPUT (the on-screen
// toggle), the input pin as an INPUT (the input square), the servo pin as a
// SERVO (the sweep; no part without a servo), and analog inputs 0..N-1 (the
// analog column). By default that is eleven parts: pin 48 OUTPUT, pin 8
// INPUT, pin 0 SERVO, analog inputs 0..7.
//
// checkMonitorSetup() checks each part against what the board said of its
// pins, read from the client's tables (ofQuorbel.h: the capability and
// analog mapping replies): a pin part needs a pin the board listed that
// lists the mode; an analog part needs the channel on some pin that lists
// ANALOG. Each part left out gets its reason: what the board lacks, and
// what of the monitor stays dead. Both the monitor's --check and the
// probe's --check-monitor use it, so they say the same.

#include <string>
#include <vector>

#include "MonitorSetup.h"
#include <firmata-client/ofQuorbel.h>

struct MonitorPart {
    std::string name;      // "pin 0 SERVO", "analog input 3"
    int pin = -1;          // the pin the part uses; -1: no pin has the channel
    int mode = 0;          // the mode the monitor needs
    int analogInput = -1;  // analog parts: the input number; -1 otherwise
    bool ok = false;
    std::string why;       // when not ok: what the board lacks, and what it means
};

// The parts of `setup` in the order above, each marked ok without looking
// at any board: the monitor's set-up when nothing is checked.
std::vector<MonitorPart> monitorParts(const MonitorSetup& setup);

// The parts of `setup`, each checked against the client's pin tables, which
// must hold a capability reply and an analog mapping.
std::vector<MonitorPart> checkMonitorSetup(const MonitorSetup& setup, const ofQuorbel& board);
