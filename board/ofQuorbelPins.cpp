// ofQuorbel: the pin tables taken from the board's replies to the pin
// queries (their getters are with the others, in ofQuorbel.cpp).
//
// Each reply is decoded into locals first and enters a table only whole, so
// a reply that cannot be used leaves every table as it was.

#include <firmata-client/ofQuorbel.h>

#include <utility>

void ofQuorbel::applyPinReply(const std::vector<unsigned char>& message) {
    if (message.empty()) return;
    switch (message[0]) {
    case CAPABILITY_RESPONSE:
        applyCapabilities(message);
        break;
    case ANALOG_MAPPING_RESPONSE:
        applyAnalogMapping(message);
        break;
    case PIN_STATE_RESPONSE:
        applyPinState(message);
        break;
    default:
        break;
    }
}

void ofQuorbel::applyCapabilities(const std::vector<unsigned char>& message) {
    std::vector<std::vector<PinCapability>> pins;
    std::string why;
    const bool usable = decodeCapabilities(message, pins, why) == ReplyProblem::None;
    questionAnswered(ofQuestionKind::Capabilities, -1, usable);
    if (!usable) return;
    const int count = int(pins.size());
    for (int pin = 0; pin < TOTAL_PINS; ++pin) {
        if (pin < count) supportedModes[pin] = std::move(pins[pin]);
        else supportedModes[pin].clear();
    }
    capabilityPinCount = count;
    // A mapping of another number of pins described another board.
    if (mappingPinCount != 0 && mappingPinCount != count) {
        analogChannels.fill(-1);
        pinsForChannel.fill(-1);
        analogChannelCount = 0;
        mappingPinCount = 0;
    }
    ofNotifyEvent(capabilitiesReceivedEvent, capabilityPinCount, this);
}

void ofQuorbel::applyAnalogMapping(const std::vector<unsigned char>& message) {
    std::vector<int> channels;
    std::string why;
    const bool usable = decodeAnalogMapping(message, capabilityPinCount, channels, why) == ReplyProblem::None;
    questionAnswered(ofQuestionKind::AnalogMapping, -1, usable);
    if (!usable) return;
    analogChannels.fill(-1);
    pinsForChannel.fill(-1);
    analogChannelCount = 0;
    for (int pin = 0; pin < int(channels.size()); ++pin) {
        const int channel = channels[pin];
        if (channel < 0) continue;
        analogChannels[pin] = channel;
        pinsForChannel[channel] = pin;
        ++analogChannelCount;
    }
    mappingPinCount = int(channels.size());
    ofNotifyEvent(analogMappingReceivedEvent, analogChannelCount, this);
}

void ofQuorbel::applyPinState(const std::vector<unsigned char>& message) {
    PinStateReply reply;
    std::string why;
    if (decodePinState(message, reply, why) != ReplyProblem::None) {
        // A reply cut short may still name its pin; one garbled past that
        // (F0 6E F0 F7) names none.
        const int pin = message.size() > 1 && message[1] < TOTAL_PINS ? message[1] : -1;
        questionAnswered(ofQuestionKind::PinState, pin, false);
        return;
    }
    questionAnswered(ofQuestionKind::PinState, reply.pin, true);
    reportedModes[reply.pin] = reply.mode;
    reportedStates[reply.pin] = reply.state;
    ofNotifyEvent(pinStateReceivedEvent, reply.pin, this);
}
