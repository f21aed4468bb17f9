/*
 * Turns a command from a set topic into a value to write or a refusal with its reason.
 * checkCommand() looks at the pin's role first and at the payload second, so a wrong pin is
 * reported by the role it does have, whatever the payload says. The functions keep nothing between
 * calls.
 */
#include "CommandCheck.h"

#include <algorithm>

#include <firmata-client/ofFormat.h>

namespace {

bool has(const std::vector<int>& pins, int pin) { return std::find(pins.begin(), pins.end(), pin) != pins.end(); }

// What the pin is in this bridge, for a refusal.
std::string roleOf(const PinRoles& roles, int pin) {
    // The first list that holds the pin names it. The analog list is left out because it holds
    // analog input numbers, not pin numbers.
    if (has(roles.outputs, pin)) return "an --output pin";
    if (has(roles.inputs, pin)) return "an --input pin";
    if (has(roles.pwm, pin)) return "a --pwm pin";
    if (has(roles.servos, pin)) return "a --servo pin";
    return "not served by this bridge";
}

CheckedCommand refuse(const std::string& why) { return {false, 0, why}; }

// A plain whole number 0..high.
bool plainNumber(const std::string& text, int high, int& out) {
    if (text.empty() || text.size() > 7 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    return ofFromString(text, 0, high, out);
}

}  // namespace

CheckedCommand checkCommand(const Topics::Command& command, const std::string& payload, const PinRoles& roles,
                            const PwmMaximum& pwmMaximum) {
    const std::string pin = ofToString(command.pin);
    // Separates two refusals: with a maximum of 255, "12a" fails here and is called no whole
    // number, while "300" passes here and fails in plainNumber() as out of range.
    const bool digits = !payload.empty() && payload.size() <= 7 && payload.find_first_not_of("0123456789") == std::string::npos;
    switch (command.kind) {
    case Topics::Kind::Digital: {
        if (!has(roles.outputs, command.pin))
            return refuse("pin " + pin + " is no output here (it is " + roleOf(roles, command.pin) + ")");
        // The match is exact: "on" or "1 " with a blank is refused.
        if (payload == "1" || payload == "ON") return {true, 1, ""};
        if (payload == "0" || payload == "OFF") return {true, 0, ""};
        return refuse("not 0, 1, ON or OFF");
    }
    case Topics::Kind::Pwm: {
        if (!has(roles.pwm, command.pin))
            return refuse("pin " + pin + " is no PWM output here (it is " + roleOf(roles, command.pin) + ")");
        // Asked only after the role check, so the callback is never called for a pin outside
        // roles.pwm.
        const int high = pwmMaximum(command.pin);
        int value = 0;
        if (!digits) return refuse("not a whole number 0 to " + ofToString(high));
        if (!plainNumber(payload, high, value)) return refuse("out of range: 0 to " + ofToString(high));
        return {true, value, ""};
    }
    case Topics::Kind::Servo: {
        if (!has(roles.servos, command.pin))
            return refuse("pin " + pin + " is no servo here (it is " + roleOf(roles, command.pin) + ")");
        int value = 0;
        if (!digits) return refuse("not a whole angle 0 to 180");
        if (!plainNumber(payload, SERVO_ANGLE_MAX, value)) return refuse("out of range: 0 to 180");
        return {true, value, ""};
    }
    }
    return refuse("unknown command");
}
