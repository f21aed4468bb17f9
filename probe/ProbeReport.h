#pragma once
// ProbeReport: everything one run of the probe found out, for the JSON
// document (ProbeJson.h). The text output is printed as the run goes.

#include <string>
#include <utility>
#include <vector>

#include <firmata-client/ofPinTable.h>

#include "BoardAnswers.h"
#include "MonitorCheck.h"

struct ProbeReport {
    std::string device;  // the path opened

    BoardIdentity identity;  // the answers to the version requests

    bool surveyed = false;  // the pins were asked for and described
    bool withStates = false;
    std::vector<PinInfo> pins;
    // The modes beyond plain pins that some pin lists (isFeatureMode(),
    // firmataProtocol.h), in increasing order.
    std::vector<int> features;

    bool checked = false;  // --check-monitor ran
    std::vector<MonitorPart> monitorCheck;

    bool watched = false;                     // --watch ran
    std::vector<std::pair<int, int>> watch;  // (input, value), in arrival order

    bool i2cScanned = false;     // --i2c-scan ran on the bus
    int i2cFirst = 0, i2cLast = 0;
    std::vector<int> i2cFound;  // addresses with a device, increasing
    bool i2cAsked = false;       // --i2c-scan was asked (the bus may have none)

    int exitStatus = 0;
    std::string error;  // one line on what failed; empty when nothing did
};
