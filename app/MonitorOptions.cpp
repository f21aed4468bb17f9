/*
 * Turns the command line into a MonitorOptions and supplies the help text. Parsing is one pass
 * from left to right that writes straight into the caller's options and stops at the first error,
 * so after a false return the options seen earlier are already stored. Help only sets a flag:
 * later arguments are still checked and can still fail.
 */
#include "MonitorOptions.h"

#include <firmata-client/ofFormat.h>

namespace {
// The fastest line speed the serial port knows.
constexpr int BAUD_MAX = 4000000;
}  // namespace

bool parseMonitorOptions(int argc, const char* const* argv, MonitorOptions& options, std::string& error) {
    // Tracked apart from options.device, whose content does not tell whether an argument set it.
    bool haveDevice = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            options.help = true;
        } else if (arg == "--baud") {
            if (i + 1 >= argc) {
                error = "--baud needs a value";
                return false;
            }
            const std::string value = argv[++i];
            if (!ofFromString(value, 1, BAUD_MAX, options.baud)) {
                error = "bad value for --baud: \"" + value + "\" (a positive whole number)";
                return false;
            }
        } else if (arg == "--record") {
            // The order matters: the first character is read only once the argument is known to
            // exist.
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                error = "--record needs a file name";
                return false;
            }
            // Taken as it stands, even with a leading dash: "--record --baud" records to a file
            // named "--baud".
            options.record = argv[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" has size 1, so it is not rejected here but becomes the DEVICE.
            error = "unknown option " + arg;
            return false;
        } else if (haveDevice) {
            error = "only one DEVICE, got \"" + options.device + "\" and \"" + arg + "\"";
            return false;
        } else if (arg.empty()) {
            error = "DEVICE is empty";
            return false;
        } else {
            options.device = arg;
            haveDevice = true;
        }
    }
    return true;
}

std::string monitorUsage() {
    // The defaults are plain text here, so a changed default must be edited here too.
    return R"(Usage: firmata-monitor [DEVICE] [--baud N] [--record FILE]

Opens a window that monitors and drives the Firmata board on the serial
device DEVICE: a click in the left square toggles pin 48, a drag sets the
servo on pin 0, and the column on the right shows analog inputs 0..7 and
pin 8. Escape or closing the window quits.

DEVICE is a path (/dev/ttyACM0) or a name under /dev/ (default COM2, that is
/dev/COM2). When the board goes away (unplugged) the monitor waits for DEVICE
to come back, then configures the board again.

Options:
  --baud N        line speed (default 57600)
  --record FILE   write every byte that crosses the line, both ways, with its
                  time, to the capture FILE as it happens (read it with
                  firmata-decode, play it back with firmata-board-sim
                  --replay); a full disk stops the recording with one line,
                  and the monitor goes on
  -h, --help      this text

Exit status: 0 when the window is closed, 64 bad command line, 73 the
--record FILE cannot be created.
)";
}
