#pragma once
// PinInfo: what the probe learnt of one pin, gathered from the board
// client's pin tables (ofQuorbel.h) by the survey, for the table, the JSON
// document and the monitor check.

#include <vector>

#include <firmata-client/pinReplies.h>

struct PinInfo {
    int pin = 0;
    std::vector<PinCapability> modes;  // from the capability reply, in its order
    int analogChannel = -1;            // from the analog mapping reply; -1: none
    bool stateKnown = false;           // a pin state reply arrived
    int mode = -1;                     // the mode it reported
    long long state = 0;               // its state

    bool supports(int mode) const;
};
