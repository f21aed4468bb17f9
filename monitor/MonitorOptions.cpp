/*
 * Turns the argument list into a MonitorOptions, stopping with a message in `error` at the first
 * argument it cannot use, and holds the usage text. One loop walks argv; the helpers that take a
 * value move the shared index i onto it, so the loop's own step then reaches the next argument.
 * Pin options are handed to takeMonitorPinOption, which writes into options.setup. Whether the
 * pins differ is judged only after the loop.
 */
#include "MonitorOptions.h"

#include "LinkOptions.h"

#include <firmata-client/firmataProtocol.h>
#include <firmata-client/ofFormat.h>
#include <firmata-client/ofQuorbel.h>

#include "MonitorPinOptions.h"

namespace {
// The fastest line speed the serial port knows.
constexpr int BAUD_MAX = 4000000;

// The value after option argv[i], taken; false with `error` set if none.
bool takeValue(int argc, const char* const* argv, int& i, std::string& value, std::string& error) {
    const std::string option = argv[i];
    if (i + 1 >= argc) {
        error = option + " needs a value";
        return false;
    }
    // i stays on the value, so the caller's ++i lands on the next argument. The value is taken
    // whatever it looks like: in "--baud --quiet" the word "--quiet" is the value and fails as a
    // number.
    value = argv[++i];
    return true;
}

// ofFromString gets the limits and decides; `what` only words the message, so it has to agree with
// low and high.
bool parseNumber(const std::string& option, const std::string& value, int low, int high, const char* what, int& out,
                 std::string& error) {
    if (ofFromString(value, low, high, out)) return true;
    error = "bad value for " + option + ": \"" + value + "\" (" + what + ")";
    return false;
}

}  // namespace

// Fields are written as their options are read, so after a false return `options` may be partly
// filled. A repeated option overwrites the earlier value. --help does not end the loop: a bad
// argument after it still makes the parse fail.
bool parseMonitorOptions(int argc, const char* const* argv, MonitorOptions& options, std::string& error) {
    // options.device starts out as the default name, so it cannot tell whether a DEVICE was given.
    bool haveDevice = false;
    MonitorSetup& setup = options.setup;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string value;
        // Asked first: an option taken here must not reach the unknown-option branch below.
        if (takeProgramOption(argc, argv, i, options.quiet, options.version)) continue;
        if (arg == "-h" || arg == "--help") {
            options.help = true;
        } else if (arg == "--check") {
            options.check = true;
        } else if (arg == "--baud") {
            if (!takeValue(argc, argv, i, value, error) ||
                !parseNumber(arg, value, 1, BAUD_MAX, "a positive whole number", options.baud, error))
                return false;
        } else if (isMonitorPinOption(arg)) {
            if (!takeMonitorPinOption(argc, argv, i, setup, error)) return false;
        } else if (arg == "--sampling") {
            // Built from the same constants as the check, so the message cannot name other limits
            // than those applied.
            const std::string range = "milliseconds, " + ofToString(ofQuorbel::SAMPLING_INTERVAL_MIN) + " to " +
                                      ofToString(ofQuorbel::SAMPLING_INTERVAL_MAX);
            if (!takeValue(argc, argv, i, value, error) ||
                !parseNumber(arg, value, ofQuorbel::SAMPLING_INTERVAL_MIN, ofQuorbel::SAMPLING_INTERVAL_MAX,
                             range.c_str(), options.samplingMs, error))
                return false;
        } else if (arg == "--record") {
            if (!takeValue(argc, argv, i, value, error)) return false;
            // An empty name means no recording in MonitorOptions, so accepting it would drop the
            // request without a word.
            if (value.empty()) {
                error = "--record needs a file name";
                return false;
            }
            options.record = value;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // Tested before the DEVICE branches, so a mistyped option is not taken for a device. A
            // lone "-" is too short for this test and counts as a DEVICE.
            error = "unknown option " + arg;
            return false;
        } else if (haveDevice) {
            error = "only one DEVICE, got \"" + options.device + "\" and \"" + arg + "\"";
            return false;
        } else if (arg.empty()) {
            // Reached by an argument such as "", which would otherwise replace the default device
            // with an empty name.
            error = "DEVICE is empty";
            return false;
        } else {
            options.device = arg;
            haveDevice = true;
        }
    }
    // Checked last because a single option can clash with a default that a later one changes:
    // "--output 8 --input 9" passes, though output 8 equals the default input pin until --input is
    // read.
    return monitorPinsDiffer(setup, error);
}

// The defaults and ranges in this text are typed in, not derived: a change to MonitorOptions,
// MonitorSetup or the pin limits has to be repeated here.
std::string monitorUsage() {
    return R"(Usage: firmata-monitor [DEVICE] [--baud N]
         [--output PIN] [--input PIN] [--servo PIN|none] [--analog N]
         [--sampling MS] [--check] [--record FILE] [--quiet] [--version]

Opens a window that monitors and drives the Firmata board on the serial
device DEVICE: a click in the left square toggles the output pin (48), a
drag sets the servo (pin 0), and the column on the right shows analog inputs
0..7, the input pin (8) and the servo angle. Escape or closing the window
quits.

DEVICE is a path (/dev/ttyACM0) or a name under /dev/ (default COM2, that is
/dev/COM2). When DEVICE is missing at the start, or the board goes away
(unplugged), the monitor waits for DEVICE to appear, then configures the
board after the settle delay. The board is back when it answers, not when
its device or connection opens. A board that answered and then sends
nothing for 3 s while its inputs report is silent (said once); when it
answers again it is configured again. Nothing is ever sent to ask: the
monitor learns all this from what the board sends.

A board on the network is named instead (the baud rate does not apply):
  tcp://HOST:PORT           connect to a board or serial server listening on
                            HOST:PORT (a name, an IPv4 address, or an IPv6
                            address in brackets: tcp://[::1]:3030); when the
                            connection is lost, connect again about once a
                            second, and every 3 s while the board is silent
  tcp-listen://[ADDR]:PORT  wait for a board that connects out, one at a
                            time (a second one is refused); without ADDR on
                            every interface, tcp-listen://127.0.0.1:PORT for
                            this machine only; when the board goes, or is
                            silent for 3 s, wait for the next one

Options:
  --baud N          line speed (default 57600)
  --output PIN      the digital output the left square switches (default 48)
  --input PIN       the digital input the right square shows (default 8)
  --servo PIN|none  the servo pin that is swept and dragged (default 0; on
                    most boards pin 0 is the serial line, so try 9), any pin
                    the board lists as SERVO: pins 0 to 15 are written with
                    the analog message, higher ones with the extended analog
                    message; none: no servo at all, no servo row
  --analog N        report and show analog inputs 0..N-1, N from 0 to 16
                    (default 8); the window grows taller when the rows need it
  --sampling MS     ask the board to send its analog readings every MS
                    milliseconds, 1 to 16383 (the firmware's default is 19),
                    sent once with each configuration, after the reporting
                    switches; without it nothing is sent for it
  --check           first ask the board what its pins can do (for up to 5 s)
                    and set up only what it can do, saying on the console
                    what is left out and why
  --record FILE     write every byte that crosses the line, both ways, with
                    its time, to the capture FILE as it happens (read it with
                    firmata-decode, play it back with firmata-board-sim
                    --replay); a full disk stops the recording with one line,
                    and the monitor goes on
  --quiet           no list of serial ports and no line of the serial port
                    on the console: the monitor's own lines alone
  --version         print the version and exit
  -h, --help        this text

A PIN is 0 to 119; the output, input and servo pins must differ.

Exit status: 0 when the window is closed, 64 bad command line, 73 the
--record FILE cannot be created.
)";
}
