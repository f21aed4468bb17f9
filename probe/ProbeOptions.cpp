/*
 * Reads the probe's command line into ProbeOptions and holds its two help texts. Each argument is
 * offered to one group of options after another, and what no group takes is either an unknown
 * option or the DEVICE. Parsing stops at the first error with a message for the user. Rules that
 * involve several options are checked after the loop, so the order of options on the command line
 * does not matter to them.
 */
#include "ProbeOptions.h"

#include "MonitorPinOptions.h"

// Fields are written as the arguments are read, so after a false return options may hold part of
// the command line. Use it only after true.
bool parseProbeOptions(int argc, const char* const* argv, ProbeOptions& options, std::string& error) {
    // options.device starts out as the default name, so its content cannot tell whether a DEVICE
    // was given. This flag can, even when the user types the default name itself.
    bool haveDevice = false;
    std::string pinOption;  // the first of the monitor's pin options given
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Help does not end the parsing: the remaining arguments are still checked, so "--help
        // --bogus" fails with the unknown option instead of showing the help.
        if (arg == "-h" || arg == "--help") {
            options.help = true;
            continue;
        }
        if (isMonitorPinOption(arg)) {
            // Only the first one is kept, since one name is enough for the message after the loop.
            if (pinOption.empty()) pinOption = arg;
            if (!takeMonitorPinOption(argc, argv, i, options.monitorSetup, error)) return false;
            continue;
        }
        if (arg == "--settle" || arg == "--pins" || arg == "--check-monitor" || arg == "--i2c-scan") {
            // The reference binds to the field that belongs to arg, and the last branch stands for
            // --i2c-scan without a test of its own. A flag added to the condition above but not to
            // this chain would therefore switch on the I2C scan.
            bool& flag = arg == "--settle" ? options.settle
                         : arg == "--pins" ? options.pins
                         : arg == "--check-monitor" ? options.checkMonitor
                                                    : options.i2cScan;
            flag = true;
            continue;
        }
        // The continue in the Yes case goes on with the for loop, not the switch. For No, the
        // break only leaves the switch, and arg falls through to the tests below.
        switch (takeLinkOption(argc, argv, i, LINK_ALL, options, error)) {
        case OptionTaken::Yes: continue;
        case OptionTaken::Error: return false;
        case OptionTaken::No: break;
        }
        if (arg == "--watch") {
            // An empty value counts as missing, the same as no further argument. Anything else is
            // taken as the value, even if it starts with "-": in "--watch --pins" the text
            // "--pins" goes to the seconds parser and is not seen as a flag.
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                error = arg + " needs a value";
                return false;
            }
            // Stepping i here keeps the value from being read as the DEVICE in the next round.
            // With "--watch 10 ttyACM0", i goes from 1 to 2 here and the loop moves it to 3, the
            // device name.
            const std::string value = argv[++i];
            if (!parseOptionSeconds(value, options.watchSeconds)) {
                error = "bad value for " + arg + ": \"" + value + "\" (seconds, more than 0)";
                return false;
            }
            continue;
        }
        // This must come after all the known options, because it refuses whatever else starts with
        // "-". The size test lets a lone "-" pass, which is then taken as the DEVICE.
        if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + arg;
            return false;
        }
        // The message needs both names, so the test stands before options.device is overwritten.
        if (haveDevice) {
            error = "only one DEVICE, got \"" + options.device + "\" and \"" + arg + "\"";
            return false;
        }
        options.device = arg;
        haveDevice = true;
    }
    // Waits until all arguments are read, so that "--servo 9 --check-monitor" is as good as the
    // other order. Without --check-monitor the pin would be ignored silently, hence an error.
    if (!pinOption.empty() && !options.checkMonitor) {
        error = pinOption + " names a pin of the monitor's set-up: it goes with --check-monitor";
        return false;
    }
    // Compares the finished set-up, defaults included, so a single option can clash with a pin the
    // user never named: "--output 8" alone meets the input's default pin 8. Checking inside the
    // loop would also refuse "--output 8 --input 9" before the second option had moved the input
    // away.
    return monitorPinsDiffer(options.monitorSetup, error);
}

// main() prints this to standard error after the message of a failed parse. The raw string starts
// right behind its opening bracket and ends with a line break, so neither a blank first line nor
// an extra break is needed.
std::string probeSynopsis() {
    return R"(Usage: firmata-probe [DEVICE] [--baud N] [--timeout S] [--settle] [--watch S]
                     [--pins] [--check-monitor [--output PIN] [--input PIN]
                     [--servo PIN|none] [--analog N]] [--i2c-scan] [--json]
                     [--record FILE] [--quiet]
       firmata-probe --version
Try 'firmata-probe --help' for more.
)";
}

// Everything up to the closing bracket and quote is printed as it stands, line breaks and
// indentation included. Quotes need no escape, but a closing bracket directly followed by a double
// quote would end the string early. The defaults, pin ranges and exit statuses are typed into the
// text, not taken from the constants, so a change to ProbeExit or to a default must be carried
// over here by hand.
std::string probeUsage() {
    return R"(NAME
    firmata-probe - ask a serial device whether a Firmata board answers on it,
    and what the board can do

SYNOPSIS
    firmata-probe [DEVICE] [--baud N] [--timeout S] [--settle] [--watch S]
                  [--pins] [--check-monitor [--output PIN] [--input PIN]
                  [--servo PIN|none] [--analog N]] [--i2c-scan] [--json]
                  [--record FILE]

DESCRIPTION
    Lists the serial ports present, opens DEVICE, asks for the protocol
    version and the firmware report and prints the answer, e.g.
        protocol 2.5, firmware NAME 2.5
    A part that did not arrive reads "not reported". The questions go out
    at once and again once a second until the board answers (the board
    client's handshake), then once a second for an answer still missing:
    a board that was already running, and so did not announce itself, is
    asked rather than waited for. A line that opens is not yet a board:
    only an answer counts.

    DEVICE is a path (/dev/ttyACM0) or a name under /dev/ (default COM2,
    that is /dev/COM2), or a board on the network: tcp://HOST:PORT for a
    board or serial server that listens, tcp-listen://[ADDR]:PORT to wait
    for a board that connects out (within --timeout). The baud rate does
    not apply to those.

    With --pins or --check-monitor the probe then asks the board to describe
    its pins: the capability query (the modes of every pin, each with its
    resolution in bits) and the analog mapping query (the analog channel of
    every pin); --pins also asks each pin's current mode and state. It
    prints the board's features, the modes beyond plain pins that some pin
    lists ("features SERVO I2C", on the configurable firmware also ONEWIRE,
    STEPPER, ENCODER, SERIAL, SPI, DHT, FREQUENCY).

    With --i2c-scan it looks for devices on the board's I2C bus: it turns
    I2C on (the I2C config, delay 0) and reads one byte from each address
    0x08 to 0x77, one at a time; a device is there when its reply carries
    the byte. The result is drawn as a grid, a row per 16 addresses, "--"
    where nothing answered and the address where a device did:
             0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f
        00:                         -- -- -- -- -- -- -- --
        ...
        40: -- -- -- -- -- -- -- -- 48 -- -- -- -- -- -- --
        50: 50 -- -- -- -- -- -- -- -- -- -- -- -- -- -- --
        ...
    A board whose capability reply lists no I2C pin is not scanned (exit
    status 4).

OPTIONS
    --baud N        line speed (default 57600)
    --timeout S     seconds to wait for the version answers, and again for
                    the pin answers (default 5)
    --settle        wait the client's 10-second settle delay before asking
    --watch S       after the answers, switch analog reporting on for inputs
                    0..7 and print each reading that changes, one line per
                    change, for S seconds; reporting is switched off again
                    at the end
    --pins          print one line per pin: its number, its modes with their
                    resolutions (INPUT, OUTPUT, ANALOG, PWM, SERVO, SHIFT,
                    I2C, ONEWIRE, STEPPER, ENCODER, SERIAL, PULLUP, SPI,
                    SONAR, TONE, DHT, FREQUENCY; any other mode as its
                    number; a SERIAL pin with its role instead, RX1, TX1,
                    ...), its analog channel ("-" for none), its current
                    mode and its state ("?" if the board did not say)
    --check-monitor compare the monitor's set-up (by default pin 48 OUTPUT,
                    pin 8 INPUT, pin 0 SERVO, analog inputs 0..7) with the
                    board's answers and print, for each part the board
                    cannot do, what and why (firmata-monitor --check says the
                    same)
    --output PIN, --input PIN, --servo PIN|none, --analog N
                    with --check-monitor: the set-up to check, as the
                    monitor's options of the same names give it (a PIN 0 to
                    119, the three pins different; N 0 to 16), so the check
                    is of the set-up the monitor is run with
    --i2c-scan      scan the board's I2C bus (above); --timeout is the
                    longest wait for each answer
    --json          print one JSON document on standard output instead of
                    the text, which goes to standard error (port listing and
                    messages included):
                      {"device", "protocol": "2.5", "firmware": {"name",
                      "version"}, "pins": [{"pin", "modes": [{"mode",
                      "resolution", "role" (SERIAL)}], "analog_channel",
                      "mode", "state"}], "features": ["SERVO", "I2C"],
                      "monitor_check": [{"part", "pin", "mode", "ok",
                      "why"}], "watch": [{"input", "value"}], "i2c":
                      {"found": [72, 80], "scanned": [8, 119]},
                      "exit_status", "error"}
                    with null for what is not known and only the parts the
                    options asked for
    --record FILE   write every byte that crosses the line, both ways, with
                    its time, to the capture FILE as it happens (the format
                    and how to read it back: firmata-decode(1)); a full disk
                    stops the recording with one line, and the probe goes on
    --quiet         no list of serial ports and no line of the serial port:
                    the probe's own lines alone
    --version       print the version and exit
    -h, --help      this text

EXIT STATUS
    0   the board answered (and, with --check-monitor, all of the monitor's
        set-up can work on it)
    2   DEVICE could not be opened, is in use by another program, or is not
        a serial port
    3   nothing answered within the time-out: the version requests, or with
        --pins or --check-monitor the capability or analog mapping query,
        or with --i2c-scan an I2C read
    4   the line was lost (board unplugged); with --i2c-scan also: the
        board lists no I2C pins
    5   --check-monitor: a part of the monitor's set-up cannot work
    6   the capability reply is cut short, or another message cut into it
    7   the capability reply has no 7F ending any pin's list
    8   the capability reply lists more pins than the client's tables (120)
    9   the analog mapping reply does not fit the pins of the capability reply
    64  bad command line
    73  --record: FILE cannot be created
    130 Ctrl-C or SIGTERM ended the run (whatever it was waiting for; the
        reporting it switched on is switched off first)

EXAMPLES
    firmata-probe /dev/ttyACM0 --pins
    firmata-probe --check-monitor --json > board.json
    firmata-probe /dev/ttyACM0 --i2c-scan
    firmata-probe /dev/ttyACM0 --check-monitor --output 13 --servo 9 --analog 6
)";
}
