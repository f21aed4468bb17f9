/*
 * Turns the command line of the capture decoder into a DecodeOptions and holds the program's help
 * texts. The parser walks the arguments once, left to right, and stops at the first one it cannot
 * accept, with a one-line error for the caller to print. Options and the FILE may come in any
 * order; whether a FILE was given is judged only after the walk, since help and version do without
 * it.
 */
#include "DecodeOptions.h"

#include "LinkOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {
// Takes the text only if all of it is one finite number of 0 or more: "1.5" passes, while "1.5s",
// "-1", "inf" and "1e999" do not. The empty text is refused first, because strtod would leave the
// end pointer on the terminator and return 0. On failure the target keeps its value.
bool parseSeconds(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    // strtod sets errno on a range error but does not reset it on success, so an older error would
    // otherwise refuse a good number.
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v) || v < 0.0) return false;
    out = v;
    return true;
}
}  // namespace

// On false the error is set, but the options read before the bad argument stay filled in, so the
// caller should not use them.
bool parseDecodeOptions(int argc, const char* const* argv, DecodeOptions& options, std::string& error) {
    bool haveFile = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            // The walk goes on, so a wrong argument after the help option is still an error.
            options.help = true;
            continue;
        }
        // Must come before the test for unknown options, which would refuse these.
        if (takeProgramOption(argc, argv, i, options.quiet, options.version)) continue;
        if (arg == "--json") {
            options.json = true;
            continue;
        }
        if (arg == "--from" || arg == "--since" || arg == "--until") {
            // The next argument is taken as the value whatever it looks like, so "--since -1" is
            // reported as a bad value and not as an unknown option.
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            const std::string value = argv[++i];
            bool ok = true;
            if (arg == "--from") {
                // Both flags are written each time, so the last of several --from options wins and
                // the two are never both true.
                options.boardOnly = value == "board";
                options.hostOnly = value == "host";
                ok = options.boardOnly || options.hostOnly;
            } else {
                // The choice yields a reference, so the number lands directly in the right field,
                // which keeps its default if the text is bad.
                ok = parseSeconds(value, arg == "--since" ? options.since : options.until);
            }
            if (!ok) {
                error = "bad value for " + arg + ": \"" + value + "\"" +
                        (arg == "--from" ? " (board or host)" : " (seconds, 0 or more)");
                return false;
            }
            continue;
        }
        // A lone "-" is let through, as it is the FILE name for standard input.
        if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + arg;
            return false;
        }
        if (haveFile) {
            error = "only one FILE, got \"" + options.file + "\" and \"" + arg + "\"";
            return false;
        }
        // An empty argument, such as a quoted shell variable that is not set, would otherwise
        // count as the FILE.
        if (arg.empty()) {
            error = "FILE is empty";
            return false;
        }
        options.file = arg;
        haveFile = true;
    }
    if (!haveFile && !options.help && !options.version) {
        error = "no capture FILE given";
        return false;
    }
    return true;
}

// The usage line here is repeated in the synopsis of decodeUsage(), so a new option has to be
// added to both.
std::string decodeSynopsis() {
    return R"(Usage: firmata-decode FILE [--json] [--from board|host] [--since S] [--until S]
Try 'firmata-decode --help' for more.
)";
}

// A raw string, printed as it stands: line breaks and indentation count, and quotes need no
// escape. A closing parenthesis directly followed by a double quote would end the text early. A
// change in the accepted options above needs its counterpart here.
std::string decodeUsage() {
    return R"(NAME
    firmata-decode - print the messages of a recorded Firmata link

SYNOPSIS
    firmata-decode FILE [--json] [--from board|host] [--since S] [--until S]

DESCRIPTION
    Reads the capture FILE ("-" for standard input) that firmata-monitor,
    firmata-panel or firmata-probe wrote with --record,
    and prints every message that crossed the link, in order, both ways,
    one line each: its time in seconds since the link opened, which end
    sent it, and what it says, in the protocol's names:
           0.000 link   open /dev/pts/3 at 57600 baud
           0.001 board  REPORT_VERSION 2.5
          10.016 host   SET_PIN_MODE 48 OUTPUT
          10.031 board  ANALOG 3 = 1023
    The board's bytes are framed as the board client takes them, so each
    line is a message the client acted on; the host's as a board takes
    them. A capability reply is followed by the table of pins that
    firmata-probe --pins prints. The configurable firmware's messages are
    named too: ONEWIRE_SEARCH 10, STEPPER_MOVE 0 200, ENCODER 0 = -15,
    SERIAL_WRITE 1: 68 65 6C 6C 6F, a DHT reading in degrees Celsius and
    percent. Bytes that make no message (garbage, a
    message cut short by another) are shown in hex, followed by "error:"
    and what is wrong; so are capture lines that cannot be read. A message
    that the link closing or the end of the capture cut off is shown in hex
    followed by "cut off:", which is no error.

OPTIONS
    --json          one JSON object per line instead: {"time", "from"
                    ("board", "host", "link" or "file"), "line" (in FILE),
                    and for a message "message" (its name, null for broken
                    bytes), "text", "bytes" (hex) and its numbers by name
                    ("channel", "value", "pin", "mode", ...); for the link
                    "event" ("open", "close"), "device", "baud"; and "error"
                    when something is wrong, "cut_off" for a message the
                    capture ends inside}
    --from board    only the messages the board sent (or host: the host's);
                    the link's opening and closing are still shown
    --since S       only what happened S seconds after the link opened or
                    later
    --until S       only what happened up to S seconds
    --quiet         no line of the kit's log: the decoder's own messages
                    alone
    --version       print the version and exit
    -h, --help      this text

CAPTURE FILE FORMAT
    Text, one line per event. The first line names the format and its
    version:
        firmata-capture 1
    Then, in the order things happened, a time in seconds since the link
    first opened (six decimals), a kind and its fields:
        0.000000 open 57600 /dev/ttyACM0
        0.012031 board F9 02 05
        10.016822 host F4 30 01
        15.002310 close

    "open": the baud rate (0 for a network link), then the device (the rest
    of the line). "board": bytes from the board exactly as one read() of the
    port returned them; "host": bytes to the board as one write() took them;
    two hexadecimal digits each. A message may be split over lines and a
    line may hold several. A link that opens again adds an "open" line;
    times go on counting from the first. Lines starting with "#" are comments.

    Old captures stay readable and new ones readable by old readers: the
    version number grows when kinds or fields are added, and readers read
    any version; a line of a kind a reader does not know is skipped, and so
    is a field containing "=" (a later version's "name=value"); a kind never
    changes its meaning (an incompatible change would get a new first
    word). Each line is handed to the system as soon as it is complete, so
    a killed recorder loses at most the line it was writing; a last line
    without its line break is reported and left out.

EXIT STATUS
    0   everything shown was whole, known messages
    1   something shown was broken: bytes that make no message, a message
        that cannot be used, a capture line that cannot be read
    2   FILE cannot be read or is not a capture file
    64  bad command line

EXAMPLES
    firmata-monitor /dev/ttyACM0 --record session.cap
    firmata-decode session.cap --from board --since 10 --until 12
    firmata-decode session.cap --json > session.jsonl

SEE ALSO
    firmata-monitor(1), firmata-panel(1), firmata-probe(1),
    firmata-board-sim(1) (--replay)
)";
}
