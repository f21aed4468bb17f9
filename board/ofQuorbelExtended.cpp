// ofQuorbel: the commands of the standard firmware beyond the original
// set: the extended analog message (any pin), the servo configuration and
// the sampling interval.

#include <firmata-client/ofQuorbel.h>

#include <algorithm>

#include <firmata-client/ofSevenBit.h>

namespace {

// Appends the `groups` lowest 7-bit groups of v (never negative here).
void putGroups(ofQuorbel& client, int v, int groups) {
    for (int g = 0; g < groups; ++g) client.putByte(ofGroup7(static_cast<std::uint32_t>(v), g));
}

bool fits14(int v) { return v >= 0 && v <= 0x3FFF; }

}  // namespace

bool ofQuorbel::sendExtendedAnalog(int pin, int value) {
    // Pins and values are data bytes on the wire: a pin beyond 127 or a
    // value that is negative or wider than three 7-bit groups cannot be
    // written, and nothing is sent rather than something else.
    if (pin < 0 || pin >= TOTAL_PINS || value < 0 || value > EXTENDED_ANALOG_VALUE_MAX) return false;
    if (isPinOffLimits(pin)) return false;
    const OutputBatch whole(*this);
    beginSysEx();
    putByte(EXTENDED_ANALOG);
    putByte(static_cast<unsigned char>(pin));
    // Two groups at least; the third only for a value that needs it.
    putGroups(*this, value, std::max(2, ofGroupCount(static_cast<std::uint32_t>(value))));
    endSysEx();
    return true;
}

bool ofQuorbel::servoConfig(int pin, int minPulse, int maxPulse) {
    if (pin < 0 || pin >= TOTAL_PINS) return false;
    if (!fits14(minPulse) || !fits14(maxPulse) || minPulse >= maxPulse) return false;
    // The line this very client talks over may run through the pin.
    if (isPinOffLimits(pin)) return false;
    const OutputBatch whole(*this);
    beginSysEx();
    putByte(SERVO_CONFIG);
    putByte(static_cast<unsigned char>(pin));
    putGroups(*this, minPulse, 2);
    putGroups(*this, maxPulse, 2);
    endSysEx();
    pinModes[pin] = MODE_SERVO;
    // The firmware no longer reads the pin as an input; its port's switch is
    // the board's own business and stays as it was.
    pinReporting[pin] = REPORT_OFF;
    return handedOn();
}

bool ofQuorbel::setSamplingInterval(int ms) {
    if (ms < SAMPLING_INTERVAL_MIN || ms > SAMPLING_INTERVAL_MAX) return false;
    const OutputBatch whole(*this);
    beginSysEx();
    putByte(SAMPLING_INTERVAL);
    putGroups(*this, ms, 2);
    endSysEx();
    samplingInterval = ms;
    return handedOn();
}

int ofQuorbel::getSamplingInterval() const { return samplingInterval; }
