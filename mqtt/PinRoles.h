#pragma once
// PinRoles: which pins of the board the bridge serves, and as what, from the
// options --output, --input, --pwm, --servo (pin numbers) and --analog
// (analog input numbers, as analog messages number them).
//
// A list is numbers and ranges separated by commas, "13,48" or "0-5,8";
// each number is whole, a range goes upwards, and nothing else is allowed
// (no blanks). A pin has at most one role.

#include <string>
#include <vector>

struct PinRoles {
    std::vector<int> outputs;  // --output: digital outputs, `switch`
    std::vector<int> inputs;   // --input: digital inputs, `binary_sensor`
    std::vector<int> pwm;      // --pwm: PWM outputs, `number`
    std::vector<int> servos;   // --servo: servos (angle 0..180), `number`
    std::vector<int> analog;   // --analog: analog inputs, `sensor`

    bool empty() const;
};

// Parses a list into `out` (ascending, without repeats), each number in
// low..high. False with `error` set ("bad value for --output: ...").
bool parseNumberList(const std::string& option, const std::string& text, int low, int high, std::vector<int>& out,
                     std::string& error);

// False with `error` set when a pin stands in two of the pin roles.
bool pinRolesDiffer(const PinRoles& roles, std::string& error);
