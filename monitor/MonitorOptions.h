#pragma once
// MonitorOptions: the command line of firmata-monitor,
//
//   firmata-monitor [DEVICE] [--baud N] [--output PIN] [--input PIN]
//                   [--servo PIN|none] [--analog N] [--sampling MS] [--check]
//                   [--record FILE] [--quiet] [--help] [--version]
//
// DEVICE is a device name as the serial port takes it: a name with a "/" is
// a path (/dev/ttyACM0), any other name is looked up under /dev/, and
// tcp://HOST:PORT and tcp-listen://[ADDR]:PORT name a board on the network.
// Without arguments the monitor opens "COM2" at 57600 baud and drives the
// pins of MonitorSetup's defaults, as it always has. The pin options are
// MonitorPinOptions.h's: a PIN is 0..119 (the client's pins), N 0..16; the
// three pins must differ. MS is 1..16383.

#include <string>

#include "MonitorSetup.h"

// Exit status for a bad command line (EX_USAGE).
constexpr int MONITOR_USAGE_ERROR = 64;
// Exit status when the --record file cannot be created (EX_CANTCREAT).
constexpr int MONITOR_CAPTURE_ERROR = 73;

struct MonitorOptions {
    std::string device = "COM2";
    int baud = 57600;
    MonitorSetup setup;  // --output, --input, --servo, --analog
    int samplingMs = 0;  // --sampling: the sampling interval to send (0: none)
    bool check = false;  // --check: ask the board first, set up only what it can do
    std::string record;  // --record: the capture file ("": none)
    bool help = false;   // -h, --help
    bool quiet = false;  // --quiet: no port listing, no kit lines (LinkOptions.h)
    bool version = false;  // --version
};

// Parses argv into options. Returns false with `error` set for an unknown
// option, a missing or bad value, a pin given two roles, or a second DEVICE.
bool parseMonitorOptions(int argc, const char* const* argv, MonitorOptions& options, std::string& error);

// The --help text.
std::string monitorUsage();
