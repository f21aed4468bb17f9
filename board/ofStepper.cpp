// ofStepper: decoding and encoding of the stepper messages.

#include <firmata-client/ofStepper.h>

#include <firmata-client/firmataProtocol.h>

#include "ofMessageChecks.h"

namespace {

// Bit 0 of a config's interface byte, set when an enable pin follows the motor pins. Bits 4 to 6
// of the same byte hold the wires, bits 1 to 3 the step size.
constexpr int INTERFACE_ENABLE = 0x01;

// The interface byte alone decides how long the message must be, so it is read first and the size
// is checked before a pin is copied. A refused config may already have wires and stepSize filled
// in.
bool decodeConfig(const ofDataBytes& message, ofStepperConfig& config, std::string& why) {
    if (!atLeast(message, 4, "stepper config", why)) return false;
    const int interfaceByte = message[3];
    config.wires = (interfaceByte >> 4) & 0x07;
    config.stepSize = (interfaceByte >> 1) & 0x07;
    const int pins = ofStepperPinCount(config.wires);
    if (pins == 0) {
        why = "the stepper config names " + std::to_string(config.wires) + " wires, neither a driver (1) nor 2, 3 or 4";
        return false;
    }
    const bool enable = (interfaceByte & INTERFACE_ENABLE) != 0;
    // Four leading bytes, the pins, the optional enable pin and the invert byte. Interface byte
    // 0x13 means wires 1 (a driver, two pins), step size 1 and an enable pin: 4 + 2 + 1 + 1 = 8
    // bytes.
    const std::size_t size = 4 + std::size_t(pins) + (enable ? 1 : 0) + 1;
    if (message.size() != size) {
        why = "the stepper config has " + std::to_string(message.size()) + " bytes where its interface byte wants " +
              std::to_string(size) + " (the pins" + (enable ? ", the enable pin" : "") + " and the invert byte)";
        return false;
    }
    config.pins.assign(message.begin() + 4, message.begin() + 4 + pins);
    config.enablePin = enable ? message[4 + std::size_t(pins)] : -1;
    config.invert = message.back();
    return true;
}

}  // namespace

// A result of 0 marks a wire count with no pin layout, which decodeConfig turns into a refusal.
int ofStepperPinCount(int wires) {
    switch (wires) {
    case STEPPER_DRIVER:
    case 2: return 2;
    case 3: return 3;
    case 4: return 4;
    default: return 0;
    }
}

bool decodeStepperMessage(const ofDataBytes& message, ofStepperMessage& out, std::string& why) {
    const char* what = "stepper message";
    if (!onlyDataBytes(message, 1, what, why) || !atLeast(message, 3, what, why)) return false;
    // Reset after the first checks, so a message refused there leaves out as it was. One refused
    // further down leaves the command and device it was read with.
    out = ofStepperMessage();
    out.command = message[1];
    out.device = message[2];
    switch (out.command) {
    case STEPPER_CONFIG: return decodeConfig(message, out.config, why);
    case STEPPER_ZERO:
    case STEPPER_STOP:
    case STEPPER_GROUP_STOP:
    case STEPPER_GROUP_MOVE_COMPLETE: return exactly(message, 3, what, why);
    case STEPPER_STEP:
    case STEPPER_TO:
    case STEPPER_MOVE_COMPLETE:
        if (!exactly(message, 8, what, why)) return false;
        out.value = ofReadSigned28(message, 3);
        out.hasValue = true;
        return true;
    case STEPPER_REPORT_POSITION:
        // The bare three bytes ask for a position, and hasValue stays false; with five more bytes
        // the message carries one.
        if (message.size() == 3) return true;
        if (!exactly(message, 8, "stepper position", why)) return false;
        out.value = ofReadSigned28(message, 3);
        out.hasValue = true;
        return true;
    case STEPPER_ENABLE:
        if (!exactly(message, 4, what, why)) return false;
        out.on = message[3] != 0;
        return true;
    case STEPPER_SET_ACCELERATION:
    case STEPPER_SET_SPEED:
        if (!exactly(message, 7, what, why)) return false;
        out.real = ofReadCustomFloat(message, 3);
        return true;
    case STEPPER_GROUP_CONFIG:
        out.devices.assign(message.begin() + 3, message.end());
        return true;
    case STEPPER_GROUP_TO:
        // The size is at least 3 by now, so the subtraction cannot wrap. A message of 13 bytes
        // leaves 10, two positions read at offsets 3 and 8; one of 3 bytes gives an empty list.
        if ((message.size() - 3) % 5 != 0) {
            why = "the stepper group's positions take " + std::to_string(message.size() - 3) +
                  " bytes, no whole number of 5-byte positions";
            return false;
        }
        for (std::size_t i = 3; i < message.size(); i += 5) out.positions.push_back(ofReadSigned28(message, i));
        return true;
    default: break;
    }
    why = "the stepper message's command " + std::to_string(out.command) + " is none the firmware knows";
    return false;
}

ofDataBytes encodeStepperMessage(const ofStepperMessage& m) {
    ofDataBytes out = {static_cast<unsigned char>(STEPPER_DATA), ofGroup7(std::uint32_t(m.command), 0),
                       ofGroup7(std::uint32_t(m.device), 0)};
    const auto put = [&out](int v) { out.push_back(ofGroup7(std::uint32_t(v), 0)); };
    switch (m.command) {
    case STEPPER_CONFIG: {
        const ofStepperConfig& c = m.config;
        // Mirrors decodeConfig. A negative enablePin clears bit 0 and is left out below; pins must
        // hold the number ofStepperPinCount gives for the wires, or the decoder refuses the
        // result.
        put((c.wires << 4) | (c.stepSize << 1) | (c.enablePin >= 0 ? INTERFACE_ENABLE : 0));
        for (int pin : c.pins) put(pin);
        if (c.enablePin >= 0) put(c.enablePin);
        put(c.invert);
        break;
    }
    case STEPPER_STEP:
    case STEPPER_TO:
    case STEPPER_MOVE_COMPLETE: ofAppendSigned28(out, m.value); break;
    case STEPPER_REPORT_POSITION:
        // Without hasValue the message stays the three-byte query.
        if (m.hasValue) ofAppendSigned28(out, m.value);
        break;
    case STEPPER_ENABLE: put(m.on ? 1 : 0); break;
    case STEPPER_SET_ACCELERATION:
    case STEPPER_SET_SPEED: ofAppendCustomFloat(out, m.real); break;
    case STEPPER_GROUP_CONFIG:
        for (int d : m.devices) put(d);
        break;
    case STEPPER_GROUP_TO:
        for (std::int32_t p : m.positions) ofAppendSigned28(out, p);
        break;
    // Zero, stop and the group's stop and move-complete are the three leading bytes alone.
    default: break;
    }
    return out;
}
