/*
 * Turns the command line into an Options value and holds the help text. parseOptions walks the
 * arguments once: plain switches first, then options with a value, the structured ones in blocks
 * of their own and the simple ones in one closing chain. Rules between options are checked after
 * the walk, so they hold in whatever order the options were given. The first problem ends the
 * parse with its text in `error`, and what was stored until then stays in `options`. usage()
 * repeats names, limits and defaults as plain text, so a change to an option has to be made there
 * too.
 */
#include "Options.h"

#include "LinkOptions.h"

#include <cerrno>
#include <cstdlib>

#include <firmata-client/ofNetworkLink.h>

#include "BoardModel.h"

namespace {
// Reads a whole decimal number within low..high, both ends included. `out` is written only on
// success, so a caller's value survives a bad text.
bool parseNumber(const std::string& text, long low, long high, long& out) {
    // strtol turns an empty text into 0 with `end` on the terminating zero, which would pass the
    // test below wherever 0 is in range.
    if (text.empty()) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an older error would otherwise look
    // like one of this call.
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    // `end` stops at the first character that is not part of the number: "12x" leaves it on the x
    // and is refused, as is "60001" against a high of 60000. An overflowing number is caught by
    // errno, since strtol then returns the nearest limit of long.
    if (errno != 0 || *end != '\0' || v < low || v > high) return false;
    out = v;
    return true;
}

// A factor of 0 or more, at most 1000.
bool parseSpeed(const std::string& text, double& out) {
    // Needs a text that is not empty: strtod would make 0 of an empty one and the test below would
    // let it through. parseOptions refuses empty values before it gets here.
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(text.c_str(), &end);
    // The range is written as a negated "inside" test because strtod also accepts "nan": each
    // comparison with it is false, so the negation refuses it, where v < 0 || v > 1000 would let
    // it pass. "inf" fails the upper bound, and "1e3" is accepted as exactly 1000.
    if (errno != 0 || *end != '\0' || !(v >= 0.0 && v <= 1000.0)) return false;
    out = v;
    return true;
}

// --tcp-listen [ADDR:]PORT and --tcp-connect HOST:PORT as the network
// device names a host would use for the other end; false with `error` set
// for a value that does not make one.
bool networkName(const std::string& option, const std::string& value, std::string& name, std::string& error) {
    // Only the listening side may leave out the host part, so only here is the value looked at
    // before the scheme goes in front.
    if (option == "--tcp-listen") {
        // A bare port listens on every interface.
        const bool portOnly = value.find_first_not_of("0123456789") == std::string::npos;
        // The added colon marks an empty host part: 3030 becomes ":3030" after the scheme, while a
        // value holding anything besides digits is taken as it stands.
        name = "tcp-listen://" + (portOnly ? ":" + value : value);
    } else {
        name = "tcp://" + value;
    }
    // The name is checked by the same library that reads such names for a host, so no second set
    // of rules for hosts and ports is kept here. An empty problem means the name is good;
    // otherwise its text ends the error message.
    const ofNetworkName parsed = ofParseNetworkName(name);
    if (parsed.problem.empty()) return true;
    error = "bad value for " + option + ": " + value + ": " + parsed.problem;
    return false;
}
}  // namespace

// Returns true when every argument was understood and the combination is allowed. On false,
// `error` holds one message for the first problem found and `options` may be partly filled, so it
// should not be used to start a board.
bool parseOptions(int argc, char** argv, Options& options, std::string& error) {
    // These two remember that an option was given, which the stored value cannot tell: --speed may
    // be given with its default value, and the I2C list holds devices even without --i2c.
    bool speedGiven = false;
    bool i2cGiven = false;
    // Starts at 1 because argv[0] is the program's name.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Help only sets its flag and the walk goes on, so an unknown option after it still makes
        // the parse fail.
        if (arg == "--help" || arg == "-h") { options.help = true; continue; }
        // The options shared with other programs are tried before this program's own; true means
        // the argument is dealt with.
        if (takeProgramOption(argc, argv, i, options.quiet, options.version)) continue;

        if (arg == "--trace-bytes") { options.traceBytes = true; continue; }
        if (arg == "--once") { options.once = true; continue; }
        if (arg == "--legacy-servo") { options.legacyServo = true; continue; }
        if (arg == "--expect") { options.expect = true; continue; }
        if (arg == "--running") { options.running = true; continue; }
        // Every option with a value has to be listed here as well as handled below. One missing
        // from this list is reported as unknown before its handling is reached; one that is only
        // listed ends in the "bad value" message at the bottom.
        bool takesValue = arg == "--link" || arg == "--script" || arg == "--interval" || arg == "--toggle" ||
                          arg == "--seed" || arg == "--board" || arg == "--tcp-listen" || arg == "--tcp-connect" ||
                          arg == "--replay" || arg == "--speed" || arg == "--boot" || arg == "--i2c" ||
                          arg == "--live-script" || arg == "--firmware" || arg == "--onewire" || arg == "--dht" ||
                          arg == "--serial-loop" || arg == "--control";
        if (!takesValue) {
            error = "unknown option " + arg;
            return false;
        }
        // As the last argument, the option has nothing after it to take.
        if (i + 1 >= argc) {
            error = arg + " needs a value";
            return false;
        }
        // Moving i on keeps the loop from reading the value as an option of its own. The value is
        // taken whatever it looks like: "--link --once" asks for a link named --once and does not
        // set the once switch.
        std::string value = argv[++i];
        // An empty string in options means "not given" to the checks after the loop, so an empty
        // value would slip past them unnoticed.
        if (value.empty()) {
            error = arg + " needs a value";
            return false;
        }
        long n = 0;
        if (arg == "--tcp-listen" || arg == "--tcp-connect") {
            // Both options fill the same field, so this refuses the two together as well as either
            // one twice.
            if (!options.network.empty()) {
                error = "only one of --tcp-listen and --tcp-connect, once";
                return false;
            }
            // The finished name is written straight into options.network, which also marks the
            // network as chosen for the check above.
            if (!networkName(arg, value, options.network, error)) return false;
            continue;
        }
        if (arg == "--i2c") {
            I2CDeviceOption device;
            // Parsed before the list is touched, so a bad value does not clear the defaults.
            if (!parseI2CDeviceOption(value, device, error)) return false;
            // The first --i2c replaces the default devices.
            if (!i2cGiven) options.i2cDevices.clear();
            // From the second --i2c on the list is added to and no longer cleared.
            i2cGiven = true;
            for (const I2CDeviceOption& d : options.i2cDevices) {
                // Addresses are compared as numbers, so "50:eeprom" and "0x50:regs" clash although
                // they are spelled differently. The message quotes the address as typed in the
                // later option, here 0x50.
                if (d.address != device.address) continue;
                error = "two I2C devices at address " + value.substr(0, value.find(':')) + " (--i2c)";
                return false;
            }
            options.i2cDevices.push_back(device);
            continue;
        }
        if (arg == "--onewire") {
            OneWireSensorOption sensor;
            // The sensors given so far go in as well, because the default ROM is counted up for
            // each further sensor. Several sensors on one pin are allowed, as they share its bus,
            // so there is no pin check here as there is for --dht.
            if (!parseOneWireOption(value, options.oneWireSensors, sensor, error)) return false;
            options.oneWireSensors.push_back(sensor);
            continue;
        }
        if (arg == "--dht") {
            DhtSensorOption sensor;
            if (!parseDhtOption(value, sensor, error)) return false;
            // Unlike OneWire sensors, DHT sensors have no address to tell them apart, so a pin can
            // hold only one.
            for (const DhtSensorOption& d : options.dhtSensors)
                if (d.pin == sensor.pin) {
                    error = "two DHT sensors on pin " + std::to_string(d.pin) + " (--dht)";
                    return false;
                }
            options.dhtSensors.push_back(sensor);
            continue;
        }
        if (arg == "--serial-loop") {
            // The size is tested first, so the three characters can be read without a further
            // check. The exact length also refuses "1:10" and "01:2", and each port has to be a
            // single digit from 1 to 3.
            const bool shaped = value.size() == 3 && value[1] == ':' && value[0] >= '1' && value[0] <= '3' &&
                                value[2] >= '1' && value[2] <= '3';
            if (!shaped) {
                error = "bad value for --serial-loop: " + value + " (A:B, ports 1..3)";
                return false;
            }
            // Subtracting '0' gives the port number, which is right only because the shape test
            // let nothing but the digits 1 to 3 through.
            const int a = value[0] - '0', b = value[2] - '0';
            // A port may be in one pair only. After 1:2, the pair 2:3 is refused because port 2 is
            // taken. The new pair is compared with earlier pairs and not with itself, so 3:3, a
            // port looped to itself, is accepted.
            for (const auto& [x, y] : options.serialLoops)
                if (x == a || y == a || x == b || y == b) {
                    error = "a serial port in two --serial-loop pairs: " + value;
                    return false;
                }
            options.serialLoops.push_back({a, b});
            continue;
        }
        // The value's test is part of each condition, so a known option with a bad value matches
        // no branch and falls through to the last else: "--interval 0" fails parseNumber's
        // 1..60000 and ends there. The limits also make the casts exact, as each accepted number
        // fits its type. When one of these options is repeated the last value wins.
        if (arg == "--firmware" && (value == "standard" || value == "configurable")) options.configurable = value == "configurable";
        else if (arg == "--link") options.link = value;
        else if (arg == "--control") options.control = value;
        else if (arg == "--live-script") options.liveScript = value;
        else if (arg == "--script") options.script = value;
        else if (arg == "--board" && findBoardLayout(value)) options.board = value;
        else if (arg == "--replay") options.replay = value;
        else if (arg == "--speed" && parseSpeed(value, options.speed)) speedGiven = true;
        else if (arg == "--interval" && parseNumber(value, 1, 60000, n)) options.intervalMs = int(n);
        else if (arg == "--toggle" && parseNumber(value, 1, 3600000, n)) options.toggleMs = int(n);
        else if (arg == "--seed" && parseNumber(value, 0, 4294967295L, n)) options.seed = uint32_t(n);
        else if (arg == "--boot" && parseNumber(value, 1, 60000, n)) options.bootMs = int(n);
        else {
            // Reached only by options from the list above, since unknown names were refused
            // earlier; so it is the value that did not fit.
            error = "bad value for " + arg + ": " + value;
            return false;
        }
    }
    // From here on the options are checked against each other. This has to wait for the end of the
    // loop, because the conflicting option may come later on the command line.
    if (!options.network.empty() && !options.link.empty()) {
        error = "--link names a pty; a board on the network has none";
        return false;
    }
    // Each of the two decides alone what the board sends, so they cannot both run.
    if (!options.script.empty() && !options.replay.empty()) {
        error = "--script and --replay do not go together";
        return false;
    }
    // --boot accepts 1 as its smallest value, so a bootMs above 0 is enough to tell that it was
    // given.
    if (options.running && options.bootMs > 0) {
        error = "--running and --boot do not go together: a board that resets when its port opens is not already running";
        return false;
    }
    // --script and --replay together were refused above, so at most one of them is set here and
    // the message can name the right one by looking at --script alone.
    if (!options.liveScript.empty() && (!options.script.empty() || !options.replay.empty())) {
        error = std::string("--live-script plays on the live board; it does not go with ") +
                (options.script.empty() ? "--replay" : "--script");
        return false;
    }
    // The sensors and serial loops belong to features the standard firmware does not play, so they
    // are refused rather than silently left unused. If several were given the message names the
    // first in the order --onewire, --dht, --serial-loop.
    if (!options.configurable && (!options.oneWireSensors.empty() || !options.dhtSensors.empty() || !options.serialLoops.empty())) {
        error = std::string(!options.oneWireSensors.empty() ? "--onewire" : !options.dhtSensors.empty() ? "--dht" : "--serial-loop") +
                " needs --firmware configurable";
        return false;
    }
    // The layout's own name is compared instead of a literal, so the check follows if that name
    // changes.
    if (options.configurable && options.board != largeBoardLayout().name) {
        error = "--firmware configurable plays its build for the 70-pin board: not with --board " + options.board;
        return false;
    }
    // speedGiven is needed here so that even "--speed 1", the default, is refused without a
    // replay. With both options given the message names --expect.
    if (options.replay.empty() && (speedGiven || options.expect)) {
        error = std::string(options.expect ? "--expect" : "--speed") + " needs --replay";
        return false;
    }
    return true;
}

// The text is a raw string: line breaks and quotes stand as they are printed, and nothing inside
// it is a comment or an escape. It ends at the first closing parenthesis directly followed by a
// double quote, so that pair must not appear in the help itself. It begins right after the opening
// parenthesis, which keeps a blank line from being printed first.
std::string usage() {
    return R"(Usage: firmata-board-sim [options]

A simulated Firmata board on a pseudo-terminal (or on the network, below):
70 digital pins (ports 0..8),
16 analog inputs on pins 54..69. Prints the pty's slave path; a host opens it
as its serial device. Sends at most 5760 bytes/s (a 57600-baud line).

It reads the host's bytes as the standard firmware does: they come at the
line's rate into a 64-byte receive buffer, which the board empties only
between its other work, never while more than 64 bytes of its own wait to
be sent (at a 1 ms sampling interval with many inputs reporting it is
nearly always sending). Bytes that arrive while the buffer is full are
lost without a word to the host; the console says once per burst "receive
buffer full (64 bytes): lost N of the M bytes the host sent". What a host
sent and the board had not read when the host hung up is lost too, and
said. As the firmware reads them, a sysex ends only at its F7: two
messages merged where bytes were lost are one (a pin state query cut
short by the next one's F0 is answered F0 6E F0 F7, the next query
swallowed).

Pins 0 and 1 are the board's serial port (SERIAL only); pins 2..69 can be
INPUT, OUTPUT, PULLUP and SERVO, pins 2..13 and 44..46 also PWM, pins 20 and
21 also I2C, pins 54..69 also ANALOG (channels 0..15). A pin takes only a
mode of its own; any other SET_PIN_MODE is ignored (and printed as such).

With --board uno it is a 20-pin board instead (ports 0..2): pins 0 and 1
SERIAL, pins 2..19 INPUT, OUTPUT, PULLUP and SERVO, pins 3, 5, 6, 9, 10 and
11 also PWM, pins 18 and 19 also I2C, pins 14..19 also ANALOG (channels
0..5); a pin, port or analog input beyond these is ignored.

When a host connects the board starts afresh (pins 0 and 1 SERIAL, 2..53
OUTPUT, 54..69 ANALOG, or with --board uno 2..13 OUTPUT and 14..19 ANALOG;
nothing reporting) and announces itself with its
protocol version (F9 02 05) and firmware report (F0 79 02 05 name F7); it
answers F9 and F0 79 F7 again whenever asked, and the capability query
(F0 6B F7), the analog mapping query (F0 69 F7) and the pin state query
(F0 6D pin F7: the pin's mode and its level, or its value in PWM and SERVO). While an analog input reports, its reading
is sent every sampling interval (and at once when its reporting is switched
on), each input a different smooth wave over
0..1023. The host sets the interval with F0 7A lo hi F7 (in ms, at least 1;
a system reset keeps it, a new host starts from --interval); when the line
cannot carry every reading at that interval the simulator says so once and
sends what fits.

It answers as the standard firmware does. PWM and servo values come as the
analog message (pins 0..15: E0|pin) or the extended analog message
(F0 6F pin v0 [v1 [v2]] F7, any pin). A pin set to SERVO is attached with
the default pulse range, 544..2400 us; servo config (F0 70 pin min-lo
min-hi max-lo max-hi F7) attaches it with another and sets SERVO mode. A
servo value below 544 is an angle (0..180), from 544 on a pulse width; the
line gives the pulse (servo 20 = 30 (853 us)). At most 48 servos at once
(12 with --board uno); one more gets the text "Max servos attached". The
old servo sysex (F0 00 attach, F0 01 detach, F0 02 write), unknown to the
standard firmware, is printed as ignored and changes nothing, unless
--legacy-servo is given. While digital pin 8 is INPUT and port 1 reports, pin 8 toggles every
--toggle period and port 1 is reported on each change (and when its
reporting is switched on). Nothing is sent while no host is connected.
--boot and --running play the two other kinds of board: one that takes a
while to start each time its port opens, and one that was already running.

Its I2C bus (pins 20 and 21, or 18 and 19 with --board uno) carries by
default a 256-byte EEPROM at 0x50 (filled with 0x00..0xFF; a write's first
byte sets the pointer, further bytes are stored from it; reads go on from
it; it wraps at 0xFF) and a device with 8 one-byte registers at 0x48
(register 0 = 0x19, register 1 = 0x80, the rest 0; the same pointer rules).
I2C works as on the standard firmware: only after the I2C config (F0 78 lo
hi F7, which puts the I2C pins in I2C mode; until then, and after a reset,
a request is dropped and printed as such). A read answers F0 77 address
register bytes F7; where no device answers, first the text "I2C: Too few
bytes received" and then a reply without bytes, and a device that gives
more than asked "I2C: Too many bytes received" first. A continuous read is
made every sampling interval, at most 8 at once ("too many queries"), until
stop reading or a reset; a 10-bit address gets "10-bit addressing not
supported".

With --firmware configurable it plays the configurable firmware instead
(70 pins only): it announces protocol 2.8 (F9 02 08) and firmware 3.4
"ConfigurableFirmata", sends the text "Booting device. Stand by..." about
2 s after starting, and its capability reply is that of the firmware's 2560
build: pins 0 and 1 list nothing; 2..69 INPUT, OUTPUT, ONEWIRE, STEPPER,
PULLUP and DHT; ANALOG on 54..69, PWM on 2..13 and 44..46, SERVO on 2..49
only, I2C on 20 and 21, ENCODER and FREQUENCY on 2, 3 and 18..21, SERIAL on
14..19 (the resolution the pin's role: 14 TX3 ... 19 RX1), SPI on 50..53.
Its features answer as that firmware does: OneWire (F0 73: config, search
and alarm search, reset/skip/select/write/read commands; the delay flag
does nothing) with DS18B20 sensors on the pins --onewire names (convert in
750 ms at 12 bits, the scratchpad with its CRC, 85 C until the first
conversion, TH/TL alarms); the DHT request (F0 74) with the DHT22 sensors of
--dht (humidity cut to whole percent; 0 and 0 where no sensor is, or for a
DHT11 request; any SET_PIN_MODE drops the firmware's sensor, a request on
another pin moves it); the system variables (F0 66: 0 answers 1, 1 and 2
64, others status 4); steppers (F0 62, up to 10 and groups of them) that
move at their speed and acceleration and send their end (F0 62 0A) when it
is due, a stop answering the position and keeping the speed; encoders
(F0 61, up to 5, on the interrupt pins) turned by script steps, the attach
answered at once, a second attach of the same number dropped, changes
reported automatically from the start; serial ports 1..3 (F0 60: open,
write, continuous reading, close), each on a pty of its own, printed at
the start ("serial 1: pty /dev/pts/N"), or wired to each other with
--serial-loop; bytes reach a port at its speed. What lies past a message's
end is read from the firmware's sysex buffer, left over from earlier
messages, as the firmware reads it (a stepper config without its invert
byte).

Every message received is printed decoded on one line with a timestamp;
malformed input is reported and skipped. When the host closes the line the
simulator says so and waits for the next host (or exits with --once).

On the network instead of a pty, the same board over one TCP connection
(--tcp-listen or --tcp-connect; the host names it tcp://HOST:PORT or
tcp-listen://[ADDR]:PORT). Nothing else changes: the session runs from the
connection to its end.

Options:
  --link PATH     also make PATH a symlink to the pty (e.g. /dev/COM2, as
                  root). An existing PATH is replaced only if it is a symlink
                  into /dev/pts/; anything else is refused. The link is removed
                  on exit, if it still points to this simulator's pty.
  --board NAME    the board's pins: large (the default, 70 pins) or uno
                  (20 pins)
  --tcp-listen [ADDR:]PORT
                  be a board that listens, as a Wi-Fi board does: on PORT of
                  every interface, or of ADDR only (127.0.0.1:3030,
                  [::1]:3030). One host at a time: a host that connects while
                  another is on the line is refused and named
  --tcp-connect HOST:PORT
                  be a board that connects out to a host listening on
                  HOST:PORT, as an Ethernet board set up as a client does,
                  trying again every second until it gets through and after
                  each hang-up
  --interval MS   analog sampling interval at the start of each host's
                  session, until the host sets one (default 19)
  --toggle MS     time between two toggles of pin 8 (default 1000)
  --seed N        picks the analog waves (default 1)
  --script FILE   send only the bytes of FILE, timed (no announcement, no
                  streams, no answers); received messages are still printed
  --replay FILE   play the board's side of the capture FILE (written by
                  firmata-monitor --record or firmata-probe --record; see
                  firmata-decode(1)) with its recorded timing, from the link's
                  first opening to its first closing, starting when a host
                  opens the line (no announcement, no streams, no answers);
                  what the host sends is printed decoded
  --speed X       replay X times as fast (default 1); 0: as fast as the line
                  allows
  --expect        with --replay: compare what the host sends with the host's
                  side of the capture, byte by byte, and say as soon as it is
                  decided: the host sent the capture's bytes in the same
                  order (what it sends after that is not compared: the
                  recording ended there), or the first difference. Exits at
                  the first hang-up: 0 when the bytes were the same, 1 when
                  they differed or some had not come
  --trace-bytes   add the raw bytes, in hex, to each received message's line
  --once          exit when the first host hangs up
  --legacy-servo  take the old servo sysex as some older firmware did:
                  F0 00 pin min max F7 sets SERVO, F0 01 pin F7 OUTPUT,
                  F0 02 pin lo hi F7 writes the servo's value
  --i2c ADDR:KIND a device on the I2C bus instead of the default ones;
                  repeat it for more. ADDR in hex, with or without 0x, 08 to
                  77; KIND eeprom, regs (as above) or overrun (the registers,
                  but a read gives one byte more than asked)
  --live-script FILE
                  play FILE (the script format below) beside the live
                  board, from the start of each session: its bytes go out
                  with the board's own, and its "i2c" steps set a device's
                  register
  --boot MS       be a board that resets when its port opens, as most USB
                  boards do: after each opening it is deaf and silent for MS
                  milliseconds (its boot loader; what the host sends then is
                  dropped, and the log says how many bytes), then it starts
                  afresh and announces itself
  --running       be a board that was already running when the host opened
                  the line (one whose port does not reset it): it announces
                  nothing on opening and keeps its pins, values, reporting
                  and sampling interval from one host to the next; the first
                  host finds it as after a reset
  --firmware NAME standard (the default) or configurable (above)
  --onewire PIN[:ROM[:CELSIUS]]
                  with the configurable firmware: a DS18B20 on PIN (2..69),
                  repeatable (several on one pin share its bus). ROM 16 hex
                  digits (family 28, the last byte its CRC); by default
                  28ff4c6e741603d0, the serial counted up for each further
                  sensor; CELSIUS -55..125, by default 21.5
  --dht PIN:CELSIUS:HUMIDITY
                  with the configurable firmware: a DHT22 on PIN reading so
                  (-40..80 C, 0..100 %), repeatable
  --serial-loop A:B
                  with the configurable firmware: serial ports A and B
                  (1..3) wired to each other, each one's TX to the other's
                  RX, instead of a pty each; A:A loops a port to itself
  --control PATH  read steps from the named pipe PATH (mkfifo) while the
                  board runs, one a line, each played when it comes: a
                  script step without its time ("onewire 10 25.5",
                  "dht 7 20 50", "encoder 2 3 -15", "i2c 48 00 2A", or
                  bytes to send, which go out only while a host is on)
  --quiet         no line of the kit's log: the simulator's own lines alone
  --version       print the version and exit
  -h, --help      this text

Script format: one step per line, "MS HEX HEX ...": a time in milliseconds
since the host connected, then the bytes to send as one- or two-digit hex
numbers. '#' starts a comment; blank lines are skipped. Steps go out in time
order, through the paced line (never early, possibly late), from the start
again for every new host. "script done" is printed after the last step.
A step "MS i2c ADDR REG VALUE" (hex) sets register REG of the I2C device at
ADDR to VALUE instead, as if something outside the board changed it.
With the configurable firmware, "MS onewire PIN [ROM] CELSIUS" sets what
the DS18B20 with ROM on PIN (each one on PIN without a ROM) feels, and
"MS dht PIN CELSIUS HUMIDITY" the DHT sensor's reading, and
"MS encoder PINA PINB STEPS" turns the encoder wired to PINA and PINB
(negative: backwards), in --live-script.
Example:
  0    F9 02 05
  0    F0 79 02 05 41 00 F7
  500  E3 7F 07
  800  i2c 48 00 2A

Exit status: 0 after SIGINT/SIGTERM/SIGHUP or --once, 1 if the pty, the
link or the network endpoint (a port in use, an unknown host) cannot be set
up, 2 for a bad command line, script or capture file. With --expect: 0 the
host sent the capture's bytes, 1 it did not.
)";
}
