#include "LinkOptions.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include <firmata-client/ofFormat.h>
#include <firmata-client/ofLog.h>
#include <firmata-client/version.h>
#include <firmata-client/ofSerial.h>

namespace {
// The fastest line speed the serial port knows.
constexpr int BAUD_MAX = 4000000;
// A day is far beyond any sensible wait and keeps the clock arithmetic well
// inside its range.
constexpr double SECONDS_MAX = 86400.0;
}  // namespace

bool parseOptionSeconds(const std::string& text, double& out) {
    // strtod would skip leading blanks; the kit's numbers take none.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v) || v <= 0.0 || v > SECONDS_MAX) return false;
    out = v;
    return true;
}

OptionTaken takeLinkOption(int argc, const char* const* argv, int& i, unsigned which, LinkOptions& options,
                           std::string& error) {
    const std::string arg = argv[i];
    if (arg == "--json" && (which & LINK_JSON)) {
        options.json = true;
        return OptionTaken::Yes;
    }
    if (arg == "--quiet" && (which & LINK_QUIET)) {
        options.quiet = true;
        return OptionTaken::Yes;
    }
    if (arg == "--version" && (which & LINK_VERSION)) {
        options.version = true;
        return OptionTaken::Yes;
    }
    const bool baud = arg == "--baud" && (which & LINK_BAUD);
    const bool timeout = arg == "--timeout" && (which & LINK_TIMEOUT);
    const bool record = arg == "--record" && (which & LINK_RECORD);
    if (!baud && !timeout && !record) return OptionTaken::No;
    if (i + 1 >= argc || argv[i + 1][0] == '\0') {
        error = arg + (record ? " needs a file name" : " needs a value");
        return OptionTaken::Error;
    }
    const std::string value = argv[++i];
    if (record) {
        options.record = value;
        return OptionTaken::Yes;
    }
    int speed = 0;
    double seconds = 0;
    const bool ok = baud ? ofFromString(value, 1, BAUD_MAX, speed) : parseOptionSeconds(value, seconds);
    if (!ok) {
        error = "bad value for " + arg + ": \"" + value + "\"" +
                (baud ? " (a positive whole number)" : " (seconds, more than 0)");
        return OptionTaken::Error;
    }
    // The port would keep the line's old speed and talk at a rate nobody
    // chose.
    if (baud && !ofSerialBaudSupported(speed)) {
        error = "--baud " + value + ": the system offers no such line speed (9600, 57600 and 115200 are)";
        return OptionTaken::Error;
    }
    if (baud) options.baud = speed;
    else options.timeoutSeconds = seconds;
    return OptionTaken::Yes;
}

bool takeProgramOption(int argc, const char* const* argv, int& i, bool& quiet, bool& version) {
    LinkOptions shared;
    std::string error;  // neither option takes a value, so none is refused
    if (takeLinkOption(argc, argv, i, LINK_PROGRAM, shared, error) != OptionTaken::Yes) return false;
    quiet = quiet || shared.quiet;
    version = version || shared.version;
    return true;
}

std::string versionText(const std::string& program) { return program + " " + FIRMATA_CLIENT_VERSION_STRING + "\n"; }

void quietKit() { ofSetLogLevel(OF_LOG_SILENT); }
