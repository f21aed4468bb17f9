/*
 * Reads the four pin options into a MonitorSetup and checks that no pin has two roles. A caller
 * asks isMonitorPinOption first, then takeMonitorPinOption for each match, and monitorPinsDiffer
 * once all options are in. Taking an option does not compare pins.
 */
#include "MonitorPinOptions.h"

#include <firmata-client/firmataProtocol.h>
#include <firmata-client/ofFormat.h>

namespace {
bool parseNumber(const std::string& option, const std::string& value, int low, int high, const std::string& what,
                 int& out, std::string& error) {
    if (ofFromString(value, low, high, out)) return true;
    error = "bad value for " + option + ": \"" + value + "\" (" + what + ")";
    return false;
}

// The pin roles, for the one-role-per-pin check.
struct Role {
    const char* option;
    int pin;
};
}  // namespace

bool isMonitorPinOption(const std::string& arg) {
    return arg == "--output" || arg == "--input" || arg == "--servo" || arg == "--analog";
}

// The last branch takes whatever is left as --analog, so a name added to isMonitorPinOption needs
// a branch of its own here.
bool takeMonitorPinOption(int argc, const char* const* argv, int& i, MonitorSetup& setup, std::string& error) {
    const std::string option = argv[i];
    if (i + 1 >= argc) {
        error = option + " needs a value";
        return false;
    }
    const std::string value = argv[++i];
    const std::string pinRange = "a pin 0 to " + ofToString(TOTAL_PINS - 1);
    if (option == "--output" || option == "--input") {
        int& pin = option == "--output" ? setup.outputPin : setup.inputPin;
        return parseNumber(option, value, 0, TOTAL_PINS - 1, pinRange, pin, error);
    }
    if (option == "--servo") {
        // The range starts at 0, so NO_SERVO (-1) is set only by the word none.
        if (value != "none") return parseNumber(option, value, 0, TOTAL_PINS - 1, pinRange + " or none", setup.servoPin, error);
        setup.servoPin = MonitorSetup::NO_SERVO;
        return true;
    }
    const std::string range = "a number of analog inputs, 0 to " + ofToString(TOTAL_ANALOG_PINS);
    // A count, not an index, so the upper limit itself is allowed: 16 means inputs 0 to 15.
    return parseNumber(option, value, 0, TOTAL_ANALOG_PINS, range, setup.analogInputs, error);
}

bool monitorPinsDiffer(const MonitorSetup& s, std::string& error) {
    const Role roles[] = {{"--output", s.outputPin}, {"--input", s.inputPin}, {"--servo", s.servoPin}};
    // Compares each pair once. With the other defaults, "--servo 48" is reported as --output and
    // --servo sharing pin 48.
    for (size_t a = 0; a < 3; ++a)
        for (size_t b = a + 1; b < 3; ++b)
            if (roles[a].pin != MonitorSetup::NO_SERVO && roles[a].pin == roles[b].pin) {
                error = "pin " + ofToString(roles[a].pin) + " has two roles: " + roles[a].option + " and " +
                        roles[b].option + " (give each a pin of its own)";
                return false;
            }
    return true;
}
