/*
 * Builds the refusal sentence from the pin number, the wanted mode and the listed modes, adding
 * the off-limits ending on request.
 */
#include "PinRefusal.h"

#include <firmata-client/firmataProtocol.h>

std::string pinCannotBe(int pin, int mode, const std::vector<PinCapability>& modes, bool offLimits) {
    std::string text = "pin " + std::to_string(pin) + " cannot be " + pinModeName(mode) + ": it lists " +
                       pinModeList(modes);
    if (offLimits) text += " only (a serial port pin, which may carry this very line)";
    return text;
}
