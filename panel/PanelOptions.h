#pragma once
// PanelOptions: the command line of firmata-panel,
//
//   firmata-panel [DEVICE] [--baud N] [--sampling MS] [--servo-range MIN-MAX]
//                 [--record FILE] [--whole-frames] [--quiet] [--version] [--help]
//
// DEVICE is a serial device name as the serial port takes it: a name with a
// "/" is a path (/dev/ttyACM0), any other name is looked up under /dev/.
// Without DEVICE the panel starts with its port picker. Every option is
// parsed here, in one place, and listed in panelUsage() (which becomes the
// manual page); --baud and --record with the rules and messages every
// program shares (LinkOptions.h).

#include <string>

// Exit status for a bad command line (EX_USAGE).
constexpr int PANEL_USAGE_ERROR = 64;
// Exit status when the --record file cannot be created (EX_CANTCREAT).
constexpr int PANEL_CAPTURE_ERROR = 73;
// Exit status after Ctrl-C or SIGTERM (as a shell gives for SIGINT).
constexpr int PANEL_STOPPED = 130;

struct PanelOptions {
    std::string device;  // empty: pick a port in the window
    int baud = 57600;
    std::string record;  // --record: the capture file ("": none)
    bool wholeFrames = false;  // --whole-frames: no kept frames
    int sampling = -1;   // --sampling: the interval in ms to set (-1: none)
    // --servo-range: the pulse range in µs given to every pin put in SERVO
    // mode (-1: none, the firmware's default)
    int servoMin = -1, servoMax = -1;
    bool quiet = false;  // --quiet: no device listing, no lines of the kit and the client
    bool version = false;  // --version
    bool help = false;   // -h, --help
};

// Parses argv into options. Returns false with `error` set for an unknown
// option, a missing or bad --baud (LinkOptions.h), --sampling (1 to 16383) or --servo-range
// value (MIN-MAX, 0 <= MIN < MAX <= 16383), an empty or a second DEVICE.
bool parsePanelOptions(int argc, const char* const* argv, PanelOptions& options, std::string& error);

// The --help text.
std::string panelUsage();

// The --version line: "firmata-panel VERSION".
std::string panelVersion();
