// The sentence every program gives for a mode a pin does not offer.

#include <gtest/gtest.h>

#include <vector>

#include <firmata-client/firmataProtocol.h>

#include "PinRefusal.h"

TEST(PinRefusal, NamesThePinTheModeAndWhatTheBoardLists) {
    const std::vector<PinCapability> modes = {{MODE_INPUT, 1}, {MODE_OUTPUT, 1}, {MODE_PWM, 8}};
    EXPECT_EQ(pinCannotBe(5, MODE_SERVO, modes, false), "pin 5 cannot be SERVO: it lists INPUT, OUTPUT, PWM");
    EXPECT_EQ(pinCannotBe(1, MODE_OUTPUT, {{MODE_INPUT, 1}}, true),
              "pin 1 cannot be OUTPUT: it lists INPUT only (a serial port pin, which may carry this very line)");
    EXPECT_EQ(pinCannotBe(7, MODE_INPUT, {}, false), "pin 7 cannot be INPUT: it lists ");
}
