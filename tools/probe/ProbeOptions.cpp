/*
 * Turns the command line into a ProbeOptions and supplies the help text. One left-to-right pass
 * over argv writes each accepted value straight into the caller's struct, so an option that is
 * absent keeps the default it had on entry, and a repeated one takes its last value. The first bad
 * argument ends the pass with a message in error; values stored before it stay in the struct, so
 * use the options only after a true return.
 */
#include "ProbeOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

// Whole text must be a number: "5x" or "" is refused, not read as 5 or 0.
bool parseSeconds(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so a stale value would
    // refuse good input.
    errno = 0;
    double v = std::strtod(text.c_str(), &end);
    // strtod also reads "inf" and "nan", hence the isfinite test.
    if (errno != 0 || *end != '\0' || !std::isfinite(v) || v <= 0.0) return false;
    // A day is far beyond any sensible wait and keeps the clock arithmetic
    // well inside its range.
    if (v > 86400.0) return false;
    out = v;
    return true;
}

// Base 10 with nothing left over: "9600.5" stops at the dot and is refused. The upper bound is
// checked while v is still a long, so the cast to int can't truncate. On failure out is untouched.
bool parseBaud(const std::string& text, int& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v <= 0 || v > 4000000) return false;
    out = int(v);
    return true;
}

}  // namespace

bool parseProbeOptions(int argc, const char* const* argv, ProbeOptions& options, std::string& error) {
    bool haveDevice = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            // Parsing goes on, so "--help --bogus" is still an error.
            options.help = true;
            continue;
        }
        if (arg == "--settle") {
            options.settle = true;
            continue;
        }
        if (arg == "--baud" || arg == "--timeout" || arg == "--watch") {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            // The next argument is taken whatever it looks like: "--timeout -1" reports a bad
            // value, not an unknown option.
            const std::string value = argv[++i];
            bool ok = arg == "--baud" ? parseBaud(value, options.baud)
                      : arg == "--timeout" ? parseSeconds(value, options.timeoutSeconds)
                                           : parseSeconds(value, options.watchSeconds);
            if (!ok) {
                error = "bad value for " + arg + ": \"" + value + "\"" +
                        (arg == "--baud" ? " (a positive whole number)" : " (seconds, more than 0)");
                return false;
            }
            continue;
        }
        if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + arg;
            return false;
        }
        // The flag is needed because device starts out non-empty with its default.
        if (haveDevice) {
            error = "only one DEVICE, got \"" + options.device + "\" and \"" + arg + "\"";
            return false;
        }
        options.device = arg;
        haveDevice = true;
    }
    return true;
}

std::string probeUsage() {
    return R"(Usage: firmata-probe [DEVICE] [--baud N] [--timeout S] [--watch S] [--settle]

Asks the serial device DEVICE whether a Firmata board answers on it. Lists the
serial ports present, opens DEVICE, asks for the protocol version and the
firmware report and prints the answer, e.g.
  protocol 2.5, firmware NAME 2.5

DEVICE is a path (/dev/ttyACM0) or a name under /dev/ (default COM2, that is
/dev/COM2).

Options:
  --baud N      line speed (default 57600)
  --timeout S   seconds to wait for the answers (default 5)
  --watch S     after the answer, switch analog reporting on for inputs 0..7
                and print each reading that changes, one line per change,
                for S seconds; reporting is switched off again at the end
  --settle      wait the client's 10-second settle delay before asking
  -h, --help    this text

Exit status: 0 the board answered, 2 DEVICE could not be opened, 3 nothing
answered within the time-out, 4 the line was lost (board unplugged),
64 bad command line.
)";
}
