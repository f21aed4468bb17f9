#pragma once
// MonitorCheck: will the monitor's fixed configuration work on this board?
//
// The monitor (firmata-monitor) always sets up the same eleven parts: pin 48
// as an OUTPUT (the on-screen toggle), pin 8 as an INPUT (the input square),
// pin 0 as a SERVO (the sweep), and analog inputs 0..7 (the analog column).
// Each part is checked against the board's own answers: the pin exists and
// lists the mode; an analog input is the channel of some pin that lists
// ANALOG.

#include <string>
#include <vector>

#include <firmata-client/ofPinTable.h>

struct MonitorPart {
    std::string name;      // "pin 0 SERVO", "analog input 3"
    int pin = -1;          // the pin the part uses; -1: no pin has the channel
    int mode = 0;          // the mode the monitor needs
    int analogInput = -1;  // analog parts: the input number; -1 otherwise
    bool ok = false;
    std::string why;       // when not ok: what the board lacks, and what it means
};

// The eleven parts in the order above, each checked against pins.
std::vector<MonitorPart> checkMonitor(const std::vector<PinInfo>& pins);
