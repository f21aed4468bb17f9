// ofQuorbel: what the configurable firmware's features share: which a board
// has, the checks of their pins and messages, and the dispatch of their
// replies into the tables of each feature (one file each).

#include <firmata-client/ofQuorbel.h>

#include "ofQuorbelIndex.h"

// While capabilityPinCount is 0 the loop never runs and the answer is false; pinTakes, by
// contrast, lets a command through in that state.
bool ofQuorbel::hasFeature(int mode) const {
    for (int pin = 0; pin < capabilityPinCount; ++pin)
        if (supportsMode(pin, mode)) return true;
    return false;
}

std::vector<int> ofQuorbel::getFeatures() const {
    // One slot per mode number, so a mode listed by several pins comes out once and the result is
    // in ascending order.
    std::vector<bool> listed(CAPABILITY_END, false);
    // A listed mode outside 0..CAPABILITY_END - 1 is skipped, since it would index outside the
    // vector.
    for (int pin = 0; pin < capabilityPinCount; ++pin)
        for (const PinCapability& c : supportedModes[pin])
            if (c.mode >= 0 && c.mode < CAPABILITY_END) listed[std::size_t(c.mode)] = true;
    std::vector<int> features;
    for (int mode = 0; mode < CAPABILITY_END; ++mode)
        if (listed[std::size_t(mode)] && isFeatureMode(mode)) features.push_back(mode);
    return features;
}

// A negative otherMode means there is no second acceptable mode. The range test comes first, so
// the later tests see only pins within the tables.
bool ofQuorbel::pinTakes(const char* call, int pin, int mode, int otherMode) const {
    if (!isPin(pin)) return refuse(call, "pin " + std::to_string(pin) + " is outside 0.." + std::to_string(TOTAL_PINS - 1));
    if (isPinOffLimits(pin))
        return refuse(call, "pin " + std::to_string(pin) +
                                " lists no mode but SERIAL (it may carry this very line): the client leaves it alone");
    // An empty capability table gives nothing to check against, so the command passes.
    if (capabilityPinCount == 0 || supportsMode(pin, mode) || (otherMode >= 0 && supportsMode(pin, otherMode)))
        return true;
    std::string listed;
    for (const PinCapability& c : getSupportedModes(pin)) listed += (listed.empty() ? "" : " ") + pinModeName(c.mode);
    return refuse(call, "pin " + std::to_string(pin) + " does not list " + pinModeName(mode) +
                            (otherMode >= 0 ? " or " + pinModeName(otherMode) : std::string()) + " (it lists " +
                            (listed.empty() ? std::string("nothing") : listed) + ")");
}

bool ofQuorbel::fitsBoardSysEx(const char* call, std::size_t size) const {
    if (size <= std::size_t(boardSysExMax)) return true;
    return refuse(call, "the message would take " + std::to_string(size) + " bytes, more than the board's largest sysex (" +
                            std::to_string(boardSysExMax) + ")");
}

bool ofQuorbel::sendFeatureMessage(const std::vector<unsigned char>& message) {
    // Each putByte opens a batch too: without this outer one, and outside a caller's batch, every
    // byte would reach the link in its own write.
    const OutputBatch whole(*this);
    beginSysEx();
    for (unsigned char b : message) putByte(b);
    endSysEx();
    return handedOn();
}

// parseByte calls this after handleSysEx, so listeners of sysExReceivedEvent run before the
// feature's table holds the reply.
void ofQuorbel::applyFeatureReply(const std::vector<unsigned char>& message) {
    if (message.empty()) return;
    switch (message[0]) {
    case SERIAL_MESSAGE: applySerialReply(message); break;
    case ONEWIRE_DATA: applyOneWireReply(message); break;
    case STEPPER_DATA: applyStepperReply(message); break;
    case ENCODER_DATA: applyEncoderReply(message); break;
    case DHT_DATA: applyDHTReply(message); break;
    case SYSTEM_VARIABLE: applySystemVariable(message); break;
    default: break;
    }
}
