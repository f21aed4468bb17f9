#pragma once
// ProbeOptions: the command line of firmata-probe,
//
//   firmata-probe [DEVICE] [--baud N] [--timeout S] [--watch S] [--settle]
//
// DEVICE is a serial device name as the board client takes it: a name with
// a "/" is a path, any other name is looked up under /dev/ (default "COM2",
// so /dev/COM2). Seconds may have a fraction ("0.5").

#include <string>

// Exit statuses of the probe, distinct so scripts can tell the cases apart.
enum ProbeExit {
    PROBE_ANSWERED = 0,    // the board answered (also after --help)
    PROBE_NO_PORT = 2,     // the device could not be opened
    PROBE_NO_ANSWER = 3,   // the device opened but nothing answered in time
    PROBE_LINK_LOST = 4,   // the line hung up or the device went away
    PROBE_USAGE = 64,      // bad command line (EX_USAGE)
};

struct ProbeOptions {
    std::string device = "COM2";
    int baud = 57600;
    double timeoutSeconds = 5.0;  // --timeout: how long to wait for answers
    double watchSeconds = 0.0;    // --watch: 0 = do not watch
    bool settle = false;          // --settle: wait the client's settle delay first
    bool help = false;            // -h, --help
};

// Parses argv into options. Returns false with `error` set for an unknown
// option, a missing or bad value, or a second DEVICE.
bool parseProbeOptions(int argc, const char* const* argv, ProbeOptions& options, std::string& error);

// The --help text.
std::string probeUsage();
