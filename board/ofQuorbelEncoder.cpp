// ofQuorbel: the encoder commands, their checks, and the table of the
// positions the board reported.

#include <firmata-client/ofQuorbel.h>

#include "ofQuorbelRefusal.h"

namespace {

bool encoderOk(const char* call, int encoder) {
    if (encoder >= 0 && encoder < ENCODERS_MAX) return true;
    ofQuorbelRefuse(call, "encoder " + std::to_string(encoder) + " is outside 0.." + std::to_string(ENCODERS_MAX - 1));
    return false;
}

ofEncoderCommand command(int what, int encoder = 0) {
    ofEncoderCommand c;
    c.command = what;
    c.encoder = encoder;
    return c;
}

}  // namespace

bool ofQuorbel::encoderAttach(int encoder, int pinA, int pinB) {
    const char* call = "encoderAttach";
    if (!encoderOk(call, encoder) || !pinTakes(call, pinA, MODE_ENCODER) || !pinTakes(call, pinB, MODE_ENCODER))
        return false;
    if (pinA == pinB) {
        ofQuorbelRefuse(call, "both pins are " + std::to_string(pinA));
        return false;
    }
    ofEncoderCommand c = command(ENCODER_ATTACH, encoder);
    c.pinA = pinA;
    c.pinB = pinB;
    const OutputBatch whole(*this);
    sendFeatureMessage(encodeEncoderCommand(c));
    // An encoder the board already has is not attached again, and not
    // answered: the question gets its position either way.
    sendFeatureMessage(encodeEncoderCommand(command(ENCODER_REPORT_POSITION, encoder)));
    for (int pin : {pinA, pinB}) {
        pinModes[pin] = MODE_ENCODER;
        pinReporting[pin] = REPORT_OFF;
    }
    return true;
}

bool ofQuorbel::requestEncoderPosition(int encoder) {
    if (!encoderOk("requestEncoderPosition", encoder)) return false;
    sendFeatureMessage(encodeEncoderCommand(command(ENCODER_REPORT_POSITION, encoder)));
    return true;
}

bool ofQuorbel::requestEncoderPositions() {
    sendFeatureMessage(encodeEncoderCommand(command(ENCODER_REPORT_POSITIONS)));
    return true;
}

bool ofQuorbel::encoderReset(int encoder) {
    if (!encoderOk("encoderReset", encoder)) return false;
    sendFeatureMessage(encodeEncoderCommand(command(ENCODER_RESET_POSITION, encoder)));
    return true;
}

bool ofQuorbel::setEncoderAutoReport(int mode) {
    if (mode != ENCODER_AUTO_OFF && mode != ENCODER_AUTO_EVERY_SAMPLE && mode != ENCODER_AUTO_ON_CHANGE) {
        ofQuorbelRefuse("setEncoderAutoReport", "mode " + std::to_string(mode) +
                                                    " is neither 0 (off), 1 (every sampling interval) nor 2 (on a change)");
        return false;
    }
    ofEncoderCommand c = command(ENCODER_REPORT_AUTO);
    c.autoReport = mode;
    sendFeatureMessage(encodeEncoderCommand(c));
    return true;
}

bool ofQuorbel::encoderDetach(int encoder) {
    if (!encoderOk("encoderDetach", encoder)) return false;
    sendFeatureMessage(encodeEncoderCommand(command(ENCODER_DETACH, encoder)));
    return true;
}

std::optional<std::int32_t> ofQuorbel::getEncoderPosition(int encoder) const {
    if (encoder < 0 || encoder >= ENCODERS_MAX) return std::nullopt;
    return encoderPositions[std::size_t(encoder)];
}

void ofQuorbel::applyEncoderReply(const std::vector<unsigned char>& message) {
    std::vector<ofEncoderPosition> positions;
    std::string why;
    if (!decodeEncoderPositions(message, positions, why)) return;
    // Every position enters the table before the first event, so each
    // listener sees the whole report.
    for (const ofEncoderPosition& p : positions) encoderPositions[std::size_t(p.encoder)] = p.position;
    for (const ofEncoderPosition& p : positions) ofNotifyEvent(encoderPositionEvent, p, this);
}
