/*
 * Splits the argument vector of firmata-ctl into the program's own options, the device and the
 * words of one command, and holds the two help texts. The parser walks the arguments once: each is
 * either consumed as an option or appended to one word list, and after the walk the first word
 * becomes the device and the rest the command. An option that belongs to a command stays among the
 * words in its place, and neither it nor its value is checked here. The two local helpers pick out
 * the arguments that get this treatment. The help texts are plain literals that take nothing from
 * the code, so a changed option, range or exit status has to be changed there by hand.
 */
#include "CtlOptions.h"

#include <algorithm>
#include <cctype>

namespace {

// The options the commands take among their words (Command.h).
bool isCommandOption(const std::string& arg) {
    // An option of a command that takeLinkOption does not take has to be listed here, or
    // parseCtlOptions refuses it as unknown before the command sees it. --baud is absent because
    // its meaning depends on where it stands, which parseCtlOptions decides.
    static const char* const options[] = {"--count", "--for",  "--type",  "--step", "--dir", "--enable",
                                          "--speed", "--accel", "--pins", "--hex"};
    // The pointers are compared with a std::string, so the contents count, not the addresses. The
    // whole argument has to match, in lower case: "--count" is found, "--count=5" and "--COUNT"
    // are not.
    return std::find(std::begin(options), std::end(options), arg) != std::end(options);
}

// Matches in any case, so "Serial" counts too. The word is taken by value because it is lowered in
// place; the caller's list keeps the spelling the user typed.
bool isSerialCommand(std::string word) {
    // The unsigned char parameter matters: std::tolower is undefined for a negative value other
    // than EOF, which a byte above 127 would give where char is signed.
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return word == "serial";
}

}  // namespace

// Returns false with a one-line error on the first argument or missing word at fault; options may
// then be partly filled in. On true, look at options.help and options.version before anything
// else: with either set, this function leaves the device and the command as they were. A true
// result says only that there is a device and at least one command word, not that the words make a
// command.
bool parseCtlOptions(int argc, const char* const* argv, CtlOptions& options, std::string& error) {
    // The device and the command share this list until the walk is over, since options may stand
    // before, between or after them. While walking, words[0] is the device and words[1] the
    // command's name.
    std::vector<std::string> words;
    bool optionsEnded = false;
    // Starts at 1 to pass over the program's name. The body may move i forward itself when an
    // option takes the next argument as its value.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // This test comes first so that nothing after "--" is read as an option: in "string --
        // --json" the last argument becomes text. A second "--" is kept as a word for the same
        // reason.
        if (optionsEnded) {
            words.push_back(arg);
            continue;
        }
        // The first "--" is dropped and leaves no mark in the word list. It has to be caught
        // before the dashed test below, which would call it an unknown option.
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            // The walk goes on after this, so a bad option later on the line still makes the call
            // fail: "--help --bogus" gives the error, not the help.
            options.help = true;
            continue;
        }
        // After the word serial, --baud is the serial port's speed, a word
        // of the command with its value.
        if (arg == "--baud" && words.size() >= 2 && isSerialCommand(words[1])) {
            // Example: "/dev/ttyACM0 serial read 1 --baud 9600" has three or more words with
            // "serial" second, so "--baud" and "9600" both join the command. In "--baud 115200
            // /dev/ttyACM0 serial read 1" the list is still empty at --baud, and it goes on to
            // takeLinkOption.
            words.push_back(arg);
            // The value is taken unseen, so even one that starts with a dash is not mistaken for
            // an option here. When --baud is the last argument it is pushed alone, and the command
            // is left to deal with the missing value.
            if (i + 1 < argc) words.push_back(argv[++i]);
            continue;
        }
        // Inside this switch, continue goes on to the next argument of the for loop, while break
        // leaves only the switch and lets the argument be tried as a word.
        switch (takeLinkOption(argc, argv, i, LINK_ALL, options, error)) {
        case OptionTaken::Yes: continue;
        // No message is written here; error was handed to takeLinkOption.
        case OptionTaken::Error: return false;
        case OptionTaken::No: break;
        }
        // The command's own options (watch --count, --for, ...) go to the
        // command with its words.
        // "-1=1" is a word (a bad one, which the command names).
        const bool dashed = arg.size() > 1 && arg[0] == '-' && !std::isdigit(static_cast<unsigned char>(arg[1]));
        // A digit after the dash makes a word, so "stepper move 0 -200" needs no "--". A lone "-",
        // as in "run -", is too short to count as dashed, and so is an empty argument. Text such
        // as "-x" is refused unless "--" came before it.
        if (dashed && !isCommandOption(arg)) {
            error = "unknown option " + arg;
            return false;
        }
        words.push_back(arg);
    }
    // Has to come before the checks on the words, because "firmata-ctl --help" has neither a
    // device nor a command and must still succeed.
    if (options.help || options.version) return true;
    // Without the second test, "--count 5 /dev/ttyACM0 watch a0" would take "--count" as the
    // device. It looks at the word alone, so "--" in front does not change the outcome.
    if (words.empty() || isCommandOption(words[0])) {
        // The empty case is tested first in this chain too, since words[0] may not be read from an
        // empty list.
        error = words.empty() ? "no DEVICE and no COMMAND"
                : words[0] == "--count" || words[0] == "--for"
                    ? words[0] + " is an option of watch, after its items"
                    : words[0] + " is an option of a command, after its words";
        return false;
    }
    options.device = words[0];
    // The list is known to hold at least the device here, so begin() + 1 is valid. With the device
    // alone the range is empty, which the next test reports. Assigning replaces whatever command
    // the caller's options held before.
    options.command.assign(words.begin() + 1, words.end());
    if (options.command.empty()) {
        error = "no COMMAND after the device " + options.device;
        return false;
    }
    return true;
}

// The short text for a bad command line. It starts right after the opening parenthesis, so there
// is no blank line in front, and it ends with a line break of its own.
std::string ctlSynopsis() {
    return R"(Usage: firmata-ctl [--baud N] [--json] [--timeout S] [--record FILE] [--quiet] DEVICE COMMAND [ARGS...]
Try 'firmata-ctl --help' for more.
)";
}

std::string ctlUsage() {
    // In a raw literal the line breaks and indentation are printed as they stand, and the \n in
    // the printf example stays a backslash and an n. A closing parenthesis directly followed by a
    // double quote would end the literal early, so the text must not contain that pair.
    return R"(NAME
    firmata-ctl - drive and read a Firmata board from a shell script or a
    test rig

SYNOPSIS
    firmata-ctl [--baud N] [--json] [--timeout S] [--record FILE] [--quiet]
                DEVICE COMMAND [ARGS...]
    firmata-ctl --version

DESCRIPTION
    Opens DEVICE, asks the board for its protocol version until it answers
    (no fixed settle time), runs one COMMAND and exits with a status that
    says how it went. Only the answer goes to standard output; messages, and
    the list of serial ports that opening a port prints, go to standard
    error. Every argument is checked before anything is sent: a bad one gets
    one line and status 64, and the board hears nothing.

    DEVICE is a path (/dev/ttyACM0) or a name under /dev/ (COM2, that is
    /dev/COM2), or a board on the network: tcp://HOST:PORT for a board or
    serial server that listens, tcp-listen://[ADDR]:PORT to wait for a board
    that connects out. The baud rate does not apply to those.

    The board is left as the command set it: nothing is reset on exit, so a
    pin set by one invocation stays set for the next (but see RESETTING
    BOARDS). Reporting that a command switches on to read (get, watch,
    wait) is switched off again before it ends, Ctrl-C too.

    Before a command's answer is written (and before it exits), firmata-ctl
    makes sure the board took every byte the command sent: it asks for the
    protocol version behind them, which the firmware answers in order. A
    command whose bytes the board did not confirm within --timeout fails
    with status 3, naming the command, and prints no answer: a write is
    never reported done that may not have arrived. Questions go out no
    faster than the firmware's 64-byte receive buffer takes them while it
    streams, and one lost or garbled on the way is asked again.

COMMANDS
    info                 firmware name and version, protocol, the board's
                         features (the modes beyond plain pins that some pin
                         lists: SERVO, I2C, ONEWIRE, STEPPER, ENCODER,
                         SERIAL, SPI, DHT, FREQUENCY), and every pin with its
                         modes, analog channel, mode and state
    mode PIN MODE        sets a mode by name: input, output, pullup, analog,
                         pwm, servo (any case)
    set PIN=0|1 ...      makes each pin an OUTPUT (unless it is one) and
                         writes it; the other pins of its port keep their
                         levels
    pwm PIN=VALUE ...    sets PWM mode and writes VALUE (0 to 2^resolution-1)
    servo PIN=ANGLE ...  sets SERVO mode and writes ANGLE (0 to 180)
    get ITEM ...         reads once and prints ITEM=VALUE for each, on one
                         line; ITEM is an analog input aN or a digital pin:
                         a pin in OUTPUT, PWM or SERVO mode is read with
                         the pin state query (its level or value) and keeps
                         its mode; any other is made an INPUT (unless it is
                         INPUT or PULLUP already; its port reports while it
                         is read)
    state PIN ...        asks the firmware for the pin's state and prints
                         PIN MODE VALUE, one line per pin
    watch ITEM ... [--count N] [--for S]
                         prints each new reading as SECONDS ITEM=VALUE
                         (seconds since the watch began): every reading of
                         an analog input, every change of a pin; until N
                         lines, S seconds or Ctrl-C; says "silent" on
                         standard error, once, when the board stops
                         answering, and "back" when it answers again
    wait COND ...        returns when every condition holds: 8=1, a0>600,
                         a0<100 (also a0=V, a0>=V, a0<=V); exit status 1
                         when --timeout passes first
    report ITEM ... off  switches off the reporting of each analog input aN,
                         or of a pin's port, that another program left on
    report all off       switches off every analog input and every port
    sampling MS          sets the firmware's sampling interval (1 to 16383)
    reset                sends a system reset
    string TEXT          sends TEXT to the board as a string message
    i2c scan             lists the addresses where an I2C device answers
    i2c get ADDR [REG] [COUNT]
                         reads COUNT bytes (default 1), from register REG
                         if given, and prints them in hex
    i2c set ADDR REG BYTE...
                         writes the bytes to register REG
    i2c dump ADDR [FIRST [COUNT]]
                         reads COUNT registers (default: up to 0xFF) from
                         FIRST (default 0) and prints them as a table,
                         16 a row, with the bytes as text beside them
    i2c stop ADDR        stops the continuous read of ADDR
    i2c stop all         stops every continuous read: a stop for each
                         address the board sends replies from, until none
                         comes

    The configurable firmware's features (a board without the feature, such
    as one with the standard firmware, exits 4 naming the features it has):
    onewire search PIN   searches the OneWire bus on PIN and prints each
                         device's ROM, 16 hex digits, one a line
    onewire temp PIN [ROM]
                         reads each DS18B20 on PIN (or the one of ROM):
                         starts a conversion, waits 750 ms, reads and checks
                         the scratchpad; prints ROM and degrees Celsius
                         with two decimals, one sensor a line
    dht PIN [--type 11|22]
                         reads the DHT22 (or DHT11) on PIN and prints
                         temperature=C humidity=PERCENT
    stepper move D STEPS --step PIN --dir PIN [--enable PIN] [--speed S]
                 [--accel A]
                         configures motor D (0 to 9) as a driver on the step
                         and direction pins, sets the speed (steps/s) and
                         acceleration (steps/s^2, 0 for none) when given,
                         moves it by STEPS (negative: backwards), waits for
                         the end of the move and prints position=P; exit
                         status 1 when --timeout passes first (the motor is
                         stopped then)
    stepper to D POS ... the same, to the position POS
    stepper stop D       stops motor D and prints where: position=P
    encoder watch D --pins A,B [--count N] [--for S]
                         attaches encoder D (0 to 4) on pins A and B and
                         prints its position as SECONDS encoderD=POSITION,
                         at once and at each change; until N lines, S
                         seconds or Ctrl-C
    serial write PORT --baud B TEXT
    serial write PORT --baud B --hex HEX
                         opens the board's serial port PORT (1 is Serial1)
                         at B baud and writes TEXT (or the bytes of HEX,
                         68656c6c6f) out of its TX pin
    serial read PORT --baud B [--for S] [--hex]
                         opens PORT at B baud and prints what it receives,
                         as received (--hex: in hex, a line per message from
                         the board), for S seconds or until Ctrl-C
    run FILE             runs the commands of FILE (- for standard input),
                         one per line, over one open link; # starts a
                         comment, blank lines are skipped, sleep S waits,
                         and a line may end with --timeout S for its own
                         time limit. Every line is checked before the first
                         is sent; the run stops at the first failure and
                         names its line
    shell                the same commands typed one by one, with line
                         editing and history; quit, exit or Ctrl-D ends it

    PIN is a digital pin number; aN (or AN) is analog input N, as the
    analog messages number them. ADDR is an I2C address, 0x00 to 0x7F; REG
    and BYTE are 0 to 255; each decimal or 0x hexadecimal; COUNT is 1 to 32. A pin that lists no mode, or SERIAL alone
    (the serial port, which may carry this very line), gets no message.

OPTIONS
    --baud N        line speed (default 57600)
    --json          one JSON object per command on standard output, values
                    as numbers: get prints {"8": 1, "a0": 511}; watch one
                    object per reading and line, {"t": 0.125, "a0": 511};
                    a failure {"error": "MESSAGE", "exit": N} (the message
                    on standard error too); in run and shell each object
                    names its command line first, {"command": "get a0",
                    "a0": 511}
    --timeout S     seconds to wait for the board to answer at the start,
                    for each answer after, for wait's conditions and for
                    a stepper's move (default 5)
    --record FILE   write every byte that crosses the line, both ways, with
                    its time, to the capture FILE as it happens (see
                    firmata-decode(1))
    --quiet         standard error holds firmata-ctl's own messages alone:
                    no list of serial ports, no line of the serial port
    --version       print the version and exit
    -h, --help      this text

    The options may stand anywhere on the line, also after the command's
    arguments; -- ends them (string -- --text). After the word serial,
    --baud is the serial port's speed; the line's comes before it.

EXIT STATUS
    0   done
    1   wait: --timeout passed before the conditions held
    2   DEVICE cannot be opened (missing, in use by another program, not a
        serial port), the capture FILE cannot be made, or the link was lost
    3   nothing answers: no answer to the version request, or to a query,
        within --timeout, or the board did not confirm what a command sent
    4   the board cannot do it: no such pin or analog input, the pin
        lacks the mode (the message names the modes it has), or the board
        lacks the feature (the message names those it has)
    64  bad usage: unknown command or option, bad PIN=VALUE, ITEM or
        condition, a bad script line (with its line number)
    130 Ctrl-C or SIGTERM ended a command other than watch

EXAMPLES
    firmata-ctl /dev/ttyACM0 set 13=1
    firmata-ctl /dev/ttyACM0 --json get a0 8
    firmata-ctl /dev/ttyACM0 wait 8=1 --timeout 5 && echo pressed
    firmata-ctl /dev/ttyACM0 watch a0 --count 5
    firmata-ctl /dev/ttyACM0 onewire temp 10
    firmata-ctl /dev/ttyACM0 stepper move 0 200 --step 6 --dir 5 --speed 500
    printf 'set 13=1\nsleep 0.5\nget a0\n' | firmata-ctl /dev/ttyACM0 run -
)";
}
