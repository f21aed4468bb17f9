#pragma once
// PinRefusal: the one wording every program gives when a board's capability
// answer does not offer the mode it would set a pin to.

#include <string>
#include <vector>

#include <firmata-client/ofPinTable.h>

// "pin 5 cannot be SERVO: it lists INPUT, OUTPUT, PWM" -- the modes as
// pinModeList() names them (none: the sentence ends after "lists "). For a
// pin the client keeps off limits (ofQuorbel::isPinOffLimits()) it goes on
// " only (a serial port pin, which may carry this very line)".
std::string pinCannotBe(int pin, int mode, const std::vector<PinCapability>& modes, bool offLimits);
