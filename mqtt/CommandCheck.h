#pragma once
// CommandCheck: whether a command that arrived on a set topic may go to the
// board, and the value it writes. Nothing here sends: a command that fails
// any check sends nothing at all.
//
//   digital/PIN/set  0, 1, ON or OFF; PIN an --output pin
//   pwm/PIN/set      a whole number 0..the pin's maximum; PIN a --pwm pin
//   servo/PIN/set    a whole number 0..180; PIN a --servo pin
//
// Numbers are written plainly (digits only, no sign, no blanks).

#include <functional>
#include <string>

#include "PinRoles.h"
#include "Topics.h"

// The PWM maximum of a --pwm pin (2^resolution - 1), from the board's
// capability reply.
using PwmMaximum = std::function<int(int pin)>;

struct CheckedCommand {
    bool ok = false;
    int value = 0;
    std::string why;  // when refused: one short reason
};

CheckedCommand checkCommand(const Topics::Command& command, const std::string& payload, const PinRoles& roles,
                            const PwmMaximum& pwmMaximum);

// The most angle a servo takes.
constexpr int SERVO_ANGLE_MAX = 180;
