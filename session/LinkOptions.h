#pragma once
// LinkOptions: the options every program that opens a board shares, parsed
// in one place with one set of rules and messages:
//
//   --baud N       the line speed: a whole number 1 to 4000000 as the kit's
//                  ofFromString() takes it (no sign, no blanks: " 57600" is
//                  refused), and one the system has a speed for (9600,
//                  57600, 115200, ...; ofSerialBaudSupported())
//   --timeout S    seconds, more than 0 and at most a day ("0.5"; "5x" is
//                  refused)
//   --record FILE  a capture file (ofCaptureWriter.h); the name not empty
//   --json         JSON on standard output
//   --quiet        standard error keeps the program's own errors alone: no
//                  serial port listing, no log line of the kit or the board
//                  client (quietKit())
//   --version      the program's name and version on standard output
//                  (versionText()), and nothing else done
//
// A program takes those it has (a mask of LinkOption bits) and leaves every
// other word to its own parser. The messages (one line, without the
// program's name):
//   --baud needs a value                     (also --timeout; the value
//                                             missing or empty)
//   --record needs a file name
//   bad value for --baud: " 57600" (a positive whole number)
//   bad value for --timeout: "5x" (seconds, more than 0)
//   --baud 57601: the system offers no such line speed (9600, 57600 and 115200 are)

#include <string>

enum LinkOption : unsigned {
    LINK_BAUD = 1u << 0,
    LINK_TIMEOUT = 1u << 1,
    LINK_RECORD = 1u << 2,
    LINK_JSON = 1u << 3,
    LINK_QUIET = 1u << 4,
    LINK_VERSION = 1u << 5,
    LINK_ALL = LINK_BAUD | LINK_TIMEOUT | LINK_RECORD | LINK_JSON | LINK_QUIET | LINK_VERSION,
    // What a program that opens no board shares with the others.
    LINK_PROGRAM = LINK_QUIET | LINK_VERSION,
};

struct LinkOptions {
    int baud = 57600;
    double timeoutSeconds = 5.0;
    std::string record;  // "": no capture
    bool json = false;
    bool quiet = false;
    bool version = false;
};

enum class OptionTaken {
    No,     // argv[i] is none of the options in the mask
    Yes,    // taken, with its value (i then points at the value)
    Error,  // one of them, but its value is missing or bad: `error` says so
};

// Looks at argv[i]; takes it, and its value, when it is one of `which`. A
// refused value leaves `options` as it was.
OptionTaken takeLinkOption(int argc, const char* const* argv, int& i, unsigned which, LinkOptions& options,
                           std::string& error);

// --quiet and --version alone, as every program takes them (LINK_PROGRAM):
// true when argv[i] is one of them, its flag then set; false, and nothing
// changed, for any other word.
bool takeProgramOption(int argc, const char* const* argv, int& i, bool& quiet, bool& version);

// Seconds as --timeout takes them (above); false for anything else.
bool parseOptionSeconds(const std::string& text, double& out);

// "firmata-ctl 0.4.0\n": the program's name and the project's version, as
// --version prints it.
std::string versionText(const std::string& program);

// --quiet: the kit's and the board client's log lines (the serial port
// listing among them) are dropped from now on, wherever they would go.
void quietKit();
