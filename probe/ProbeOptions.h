#pragma once
// ProbeOptions: the command line of firmata-probe,
//
//   firmata-probe [DEVICE] [--baud N] [--timeout S] [--settle] [--watch S]
//                 [--pins] [--check-monitor [--output PIN] [--input PIN]
//                 [--servo PIN|none] [--analog N]] [--i2c-scan] [--json]
//                 [--record FILE]
//
// DEVICE is a serial device name as the board client takes it: a name with
// a "/" is a path, any other name is looked up under /dev/ (default "COM2",
// so /dev/COM2). Seconds may have a fraction ("0.5"). The monitor's pin
// options (MonitorPinOptions.h) name the set-up --check-monitor checks,
// with the monitor's own defaults and rules; they go with --check-monitor
// only. --baud, --timeout, --record and --json are the options every
// program shares (LinkOptions.h), with their rules and messages.

#include <string>

#include "LinkOptions.h"
#include "MonitorSetup.h"

// Exit statuses of the probe, distinct so scripts can tell the cases apart.
enum ProbeExit {
    PROBE_ANSWERED = 0,         // the board answered (also after --help)
    PROBE_NO_PORT = 2,          // the device could not be opened, is in use
                                // or is not a serial port
    PROBE_NO_ANSWER = 3,        // the device opened but nothing answered in time
                                // (the version requests, or a pin query)
    PROBE_LINK_LOST = 4,        // the line hung up or the device went away
    PROBE_NO_I2C = 4,           // --i2c-scan: the board lists no I2C pins
    PROBE_MONITOR_CANNOT = 5,   // --check-monitor: a part cannot work on the board
    PROBE_CAPS_TRUNCATED = 6,   // the capability reply is cut short (or cut into)
    PROBE_CAPS_UNENDED = 7,     // the capability reply has no 7F terminators
    PROBE_CAPS_TOO_MANY = 8,    // it lists more pins than the client's tables
    PROBE_MAPPING_BAD = 9,      // the analog mapping reply does not fit the pins
    PROBE_USAGE = 64,           // bad command line (EX_USAGE)
    PROBE_INTERRUPTED = 130,    // Ctrl-C (SIGINT) or SIGTERM ended the run (128 + 2,
                                // as the shell reports a process the signal ended)
    PROBE_NO_CAPTURE = 73,      // --record: the capture file cannot be created (EX_CANTCREAT)
};

// --timeout: how long to wait for answers; --json: one JSON document on
// standard output; --record: the capture file ("": none).
struct ProbeOptions : LinkOptions {
    std::string device = "COM2";
    double watchSeconds = 0.0;    // --watch: 0 = do not watch
    bool settle = false;          // --settle: wait the client's settle delay first
    bool pins = false;            // --pins: the table of the board's pins
    bool checkMonitor = false;    // --check-monitor: can the monitor's set-up work?
    MonitorSetup monitorSetup;    // ... that set-up: --output, --input, --servo, --analog
    bool i2cScan = false;         // --i2c-scan: which I2C addresses have a device
    bool help = false;            // -h, --help
};

// Parses argv into options. Returns false with `error` set for an unknown
// option, a missing or bad value, or a second DEVICE.
bool parseProbeOptions(int argc, const char* const* argv, ProbeOptions& options, std::string& error);

// The --help text, in the sections of a manual page.
std::string probeUsage();

// The synopsis alone, for a bad command line.
std::string probeSynopsis();
