#pragma once
// MonitorPinOptions: the options that name the monitor's pins,
//
//   --output PIN  --input PIN  --servo PIN|none  --analog N
//
// read into a MonitorSetup (MonitorSetup.h). The monitor's command line and
// the probe's --check-monitor take them alike, so the probe checks the
// set-up a user actually runs, with the same words for a bad value. A PIN is
// 0..119 (the client's pins), N 0..16; the three pins must differ.

#include <string>

#include "MonitorSetup.h"

// Whether argv[i] is one of the four options.
bool isMonitorPinOption(const std::string& arg);

// Takes argv[i] (one of the four) and its value, argv[i + 1], into `setup`;
// i then names the value. False with `error` set for a missing or bad value.
bool takeMonitorPinOption(int argc, const char* const* argv, int& i, MonitorSetup& setup, std::string& error);

// False with `error` set when two roles share a pin.
bool monitorPinsDiffer(const MonitorSetup& setup, std::string& error);

