#pragma once
// CtlOptions: the command line of firmata-ctl,
//
//   firmata-ctl [--baud N] [--json] [--timeout S] [--record FILE] [--quiet] DEVICE COMMAND [ARGS...]
//   firmata-ctl --version
//
// The options may stand anywhere on the line, before, between or after the
// words of the command ("firmata-ctl /dev/ttyACM0 wait 8=1 --timeout 5"); a
// word "--" ends them, so that a text may start with dashes. The command's
// own options (watch's --count and --for, dht's --type, the stepper's,
// encoder's and serial port's) stay among its words for the command parser
// (Command.h); after the word serial, --baud is the serial port's speed
// ("serial write 1 --baud 9600 hello"), not the line's. --baud, --json, --timeout and --record are the
// options every program shares (LinkOptions.h), with their rules and
// messages: --json gives one JSON object per command; --timeout is the time
// for readiness, each answer and wait.

#include <string>
#include <vector>

#include "LinkOptions.h"

struct CtlOptions : LinkOptions {
    bool help = false;            // -h, --help (--version: LinkOptions::version)
    std::string device;           // DEVICE
    std::vector<std::string> command;  // COMMAND and its ARGS, options taken out
};

// Parses argv. False with `error` set (one line) for an unknown option, a
// missing or bad value, or no DEVICE or COMMAND (unless --help).
bool parseCtlOptions(int argc, const char* const* argv, CtlOptions& options, std::string& error);

// The --help text, in the sections of a manual page.
std::string ctlUsage();

// The synopsis alone, for a bad command line.
std::string ctlSynopsis();
