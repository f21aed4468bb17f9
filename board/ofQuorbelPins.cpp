// ofQuorbel: the pin tables taken from the board's replies to the pin
// queries (their getters are with the others, in ofQuorbel.cpp).
//
// Each reply is decoded into locals first and enters a table only whole, so
// a reply that cannot be used leaves every table as it was; its refusal is
// raised with the decoder's reason instead.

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

void ofQuorbel::refusePinReply(int command, ReplyProblem problem, std::string why) {
    const PinReplyRefusal refusal{command, problem, std::move(why)};
    ofNotifyEvent(pinReplyRefusedEvent, refusal, this);
}

void ofQuorbel::applyCapabilities(const std::vector<unsigned char>& message) {
    std::vector<std::vector<PinCapability>> pins;
    std::string why;
    const ReplyProblem problem = decodeCapabilities(message, pins, why);
    questionAnswered(ofQuestionKind::Capabilities, -1, problem == ReplyProblem::None);
    if (problem != ReplyProblem::None) {
        refusePinReply(CAPABILITY_RESPONSE, problem, std::move(why));
        return;
    }
    const int count = int(pins.size());
    for (int pin = 0; pin < TOTAL_PINS; ++pin) {
        if (pin < count) supportedModes[pin] = std::move(pins[pin]);
        else supportedModes[pin].clear();
    }
    capabilityPinCount = count;
    // A mapping of another number of pins described another board.
    const int forgotten = mappingPinCount != count ? mappingPinCount : 0;
    if (forgotten != 0) {
        analogChannels.fill(-1);
        pinsForChannel.fill(-1);
        analogChannelCount = 0;
        mappingPinCount = 0;
    }
    ofNotifyEvent(capabilitiesReceivedEvent, capabilityPinCount, this);
    if (forgotten != 0)
        refusePinReply(ANALOG_MAPPING_RESPONSE, ReplyProblem::BadMapping,
                       analogMappingMismatch(std::size_t(forgotten), count));
}

void ofQuorbel::applyAnalogMapping(const std::vector<unsigned char>& message) {
    std::vector<int> channels;
    std::string why;
    const ReplyProblem problem = decodeAnalogMapping(message, capabilityPinCount, channels, why);
    questionAnswered(ofQuestionKind::AnalogMapping, -1, problem == ReplyProblem::None);
    if (problem != ReplyProblem::None) {
        refusePinReply(ANALOG_MAPPING_RESPONSE, problem, std::move(why));
        return;
    }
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
    const ReplyProblem problem = decodePinState(message, reply, why);
    if (problem != ReplyProblem::None) {
        // A reply cut short may still name its pin; one garbled past that
        // (F0 6E F0 F7) names none.
        const int pin = message.size() > 1 && message[1] < TOTAL_PINS ? message[1] : -1;
        questionAnswered(ofQuestionKind::PinState, pin, false);
        refusePinReply(PIN_STATE_RESPONSE, problem, std::move(why));
        return;
    }
    questionAnswered(ofQuestionKind::PinState, reply.pin, true);
    reportedModes[reply.pin] = reply.mode;
    reportedStates[reply.pin] = reply.state;
    ofNotifyEvent(pinStateReceivedEvent, reply.pin, this);
}
