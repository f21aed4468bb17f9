#pragma once
// CtlOptions: the command line of firmata-ctl,
//
//   firmata-ctl [--baud N] [--json] [--timeout S] [--record FILE] DEVICE COMMAND [ARGS...]
//
// The options may stand anywhere on the line, before, between or after the
// words of the command ("firmata-ctl /dev/ttyACM0 wait 8=1 --timeout 5"); a
// word "--" ends them, so that a text may start with dashes. The command's
// own options (watch's --count and --for) stay among its words for the
// command parser (Command.h).

#include <string>
#include <vector>

struct CtlOptions {
    int baud = 57600;
    bool json = false;            // --json: one JSON object per command
    double timeoutSeconds = 5.0;  // --timeout: readiness, each answer, wait
    std::string record;           // --record: the capture file ("": none)
    bool help = false;            // -h, --help
    std::string device;           // DEVICE
    std::vector<std::string> command;  // COMMAND and its ARGS, options taken out
};

// Parses argv. False with `error` set (one line) for an unknown option, a
// missing or bad value, or no DEVICE or COMMAND (unless --help).
bool parseCtlOptions(int argc, const char* const* argv, CtlOptions& options, std::string& error);

// Seconds as the options take them: a number above 0, at most a day, the
// whole text ("5x" is refused).
bool parseCtlSeconds(const std::string& text, double& out);

// The --help text, in the sections of a manual page.
std::string ctlUsage();

// The synopsis alone, for a bad command line.
std::string ctlSynopsis();
