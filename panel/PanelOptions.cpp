/*
 * Turns the command line into a PanelOptions in one left-to-right pass, and supplies the help and
 * version texts. Each argument is offered first to the shared link options, then to the panel's
 * own, then to the shared program options; what remains is an unknown option or the DEVICE. Values
 * go straight into the caller's struct and parsing stops at the first error, so after a false
 * return the struct may be half filled.
 */
#include "PanelOptions.h"

#include "LinkOptions.h"
#include <firmata-client/ofFormat.h>

namespace {
// Intervals and pulse widths travel as 14-bit values.
constexpr int VALUE14_MAX = 16383;

// "MIN-MAX" as two whole numbers, 0 <= MIN < MAX <= VALUE14_MAX.
bool parseRange(const std::string& text, int& low, int& high) {
    // Splits at the first dash, so "544-2400" gives "544" and "2400", while any further dash stays
    // in the upper part and has to pass there as a number.
    const std::size_t dash = text.find('-');
    if (dash == std::string::npos) return false;
    // The checks run left to right and the order of the bounds comes last: "2400-544" passes both
    // number checks and fails only at low < high, with low and high already written.
    return ofFromString(text.substr(0, dash), 0, VALUE14_MAX, low) &&
           ofFromString(text.substr(dash + 1), 0, VALUE14_MAX, high) && low < high;
}
}  // namespace

// An option that is absent leaves its field as the caller set it, so sampling stays -1 for none. A
// repeated --sampling or --servo-range overwrites the earlier one, but a second DEVICE is an
// error.
bool parsePanelOptions(int argc, const char* const* argv, PanelOptions& options, std::string& error) {
    bool haveDevice = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        LinkOptions link;
        // Seeded with the speed so far because the Yes case copies baud back whichever link option
        // was taken: in "--baud 115200 --record f", the second option would otherwise reset the
        // speed to the default of LinkOptions.
        link.baud = options.baud;
        switch (takeLinkOption(argc, argv, i, LINK_BAUD | LINK_RECORD, link, error)) {
        case OptionTaken::Error: return false;
        case OptionTaken::Yes:
            options.baud = link.baud;
            // The record field is not seeded, so empty means this option was not --record, and a
            // file named earlier must be kept.
            if (!link.record.empty()) options.record = link.record;
            // Continues the for loop, not the switch; the No case only leaves the switch and lets
            // the tests below see the argument.
            continue;
        case OptionTaken::No: break;
        }
        // Parsing goes on after a help request, so "--help" followed by a bad option still returns
        // false, with help set.
        if (arg == "-h" || arg == "--help") {
            options.help = true;
        } else if (arg == "--sampling") {
            if (i + 1 >= argc) {
                error = "--sampling needs a value";
                return false;
            }
            // Stepping i here consumes the value, whatever it looks like: in "--sampling -5" the
            // "-5" is judged as a number and never as an option.
            const std::string value = argv[++i];
            // The lower bound is 1, unlike the pulse range, where 0 is allowed. The message spells
            // the limits out, so it must change along with VALUE14_MAX.
            if (!ofFromString(value, 1, VALUE14_MAX, options.sampling)) {
                error = "bad value for --sampling: \"" + value + "\" (milliseconds, 1 to 16383)";
                return false;
            }
        } else if (arg == "--servo-range") {
            if (i + 1 >= argc) {
                error = "--servo-range needs a value";
                return false;
            }
            const std::string value = argv[++i];
            if (!parseRange(value, options.servoMin, options.servoMax)) {
                error = "bad value for --servo-range: \"" + value +
                        "\" (MIN-MAX in microseconds, 0 <= MIN < MAX <= 16383)";
                return false;
            }
        } else if (arg == "--whole-frames") {
            options.wholeFrames = true;
        } else if (takeProgramOption(argc, argv, i, options.quiet, options.version)) {
            // --quiet and --version, as every program takes them.
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is too short for this test and ends up as the DEVICE.
            error = "unknown option " + arg;
            return false;
        } else if (arg.empty()) {
            // An empty argument is refused because an empty device means the port picker.
            error = "DEVICE is empty";
            return false;
        } else if (haveDevice) {
            error = "only one DEVICE, got \"" + options.device + "\" and \"" + arg + "\"";
            return false;
        } else {
            options.device = arg;
            haveDevice = true;
        }
    }
    return true;
}

// The defaults, limits and exit statuses are typed into this text by hand; keep them in step with
// PanelOptions.h and VALUE14_MAX. In the raw string a parenthesis followed directly by a double
// quote would end the text.
std::string panelUsage() {
    return R"(Usage: firmata-panel [DEVICE] [--baud N] [--sampling MS] [--servo-range MIN-MAX]
                     [--record FILE] [--whole-frames] [--quiet] [--version]

Opens a window with one row for every pin of the Firmata board on the serial
device DEVICE, built from what the board says it has (its capability, analog
mapping and pin state replies): the pin number, its analog channel, its mode
and its value, live.

Without DEVICE the window lists the serial ports present (refreshed once a
second); a click on one opens it, or type a device name and press Enter.
DEVICE is a path (/dev/ttyACM0) or a name under /dev/ (COM2 is /dev/COM2),
or a board on the network: tcp://HOST:PORT for one that listens,
tcp-listen://[ADDR]:PORT to wait for one that connects out (the baud rate
does not apply to those).

In the window: a click on a pin's mode opens a menu of exactly the modes
that pin lists; choosing one sets it (inputs then report). OUTPUT: a click
on the square toggles the pin. PWM and SERVO: drag the slider (every pin,
above 15 too). INPUT, PULLUP: the level, live. ANALOG: the reading and a
plot of the latest 200, with its scale. Pins that list no mode, or SERIAL
alone (the serial port's pins), are grey, with no menu or control, and the
panel sends them nothing. On the configurable firmware: DHT, the reading
(asked once a second); ONEWIRE, the DS18B20 sensors and their temperatures;
ENCODER on two pins, the position; STEPPER on two pins (step, direction),
the steps to move ([-] and [+]), [go], [stop] and the position. The
window can be resized; the rows reflow, and when their columns are wider
than the window, the wheel and Page Up/Page Down scroll them. Escape closes an open menu (or takes back a typed device
name); otherwise Escape, or closing the window, quits.

The status line names the device, the link (ready; silent: the board stopped
answering; gone: unplugged; back) and the firmware and protocol, which the
panel asks for when the board did not say them; at its right the sampling
interval, set with [-] and [+]. When the board is back, the panel asks again
and sets the modes and values chosen in the window once more.

Options:
  --baud N        line speed (default 57600)
  --sampling MS   set the board's sampling interval, how often it sends each
                  analog input, to MS milliseconds (1 to 16383; the
                  firmware's default is 19)
  --servo-range MIN-MAX
                  attach every pin put in SERVO mode with this pulse range in
                  microseconds (0 <= MIN < MAX <= 16383; the firmware's
                  default is 544-2400)
  --record FILE   write every byte that crosses the line, both ways, with its
                  time, to the capture FILE as it happens (read it with
                  firmata-decode, play it back with firmata-board-sim
                  --replay); a full disk stops the recording with one line,
                  and the panel goes on
  --whole-frames  draw every frame whole: by default, where the display can
                  show part of a frame, the panel redraws only the rows that
                  changed (the same picture at less cost)
  --quiet         print neither the serial device listing nor the lines of
                  the serial port and the board client (OF_WARNING: ...,
                  OF_ERROR: ...); the panel's own lines stay
  --version       print the version and exit
  -h, --help      this text

Ctrl-C or SIGTERM (or SIGHUP) ends the panel as closing the window does.
Either way it first switches off every report and continuous I2C read it
switched on, and has the board confirm it.

Exit status: 0 when the window is closed, 64 bad command line, 73 the
--record FILE cannot be created, 130 after Ctrl-C, SIGTERM or SIGHUP.
)";
}

std::string panelVersion() { return versionText("firmata-panel"); }
