// ofQuorbel: the encoder commands, their checks, and the table of the
// positions the board reported.

#include <firmata-client/ofQuorbel.h>

namespace {

// Why `encoder` cannot be used; empty when it can.
std::string encoderProblem(int encoder) {
    if (encoder >= 0 && encoder < ENCODERS_MAX) return "";
    return "encoder " + std::to_string(encoder) + " is outside 0.." + std::to_string(ENCODERS_MAX - 1);
}

// The commands that concern all encoders leave `encoder` at 0; fields used by one command only,
// such as the pins or the report mode, are filled in by the caller.
ofEncoderCommand command(int what, int encoder = 0) {
    ofEncoderCommand c;
    c.command = what;
    c.encoder = encoder;
    return c;
}

}  // namespace

bool ofQuorbel::encoderAttach(int encoder, int pinA, int pinB) {
    const char* call = "encoderAttach";
    // encoderProblem() gives a text instead of a bool, so the reason for the refusal can be passed
    // straight on to refuse().
    if (const std::string why = encoderProblem(encoder); !why.empty()) return refuse(call, why);
    // Both pins are checked before the first message goes out, so an unusable second pin does not
    // leave the encoder half set up.
    if (!pinTakes(call, pinA, MODE_ENCODER) || !pinTakes(call, pinB, MODE_ENCODER)) return false;
    if (pinA == pinB) return refuse(call, "both pins are " + std::to_string(pinA));
    ofEncoderCommand c = command(ENCODER_ATTACH, encoder);
    c.pinA = pinA;
    c.pinB = pinB;
    // Keeps the attach and the position question together as one piece of output.
    const OutputBatch whole(*this);
    sendFeatureMessage(encodeEncoderCommand(c));
    // An encoder the board already has is not attached again, and not
    // answered: the question gets its position either way.
    sendFeatureMessage(encodeEncoderCommand(command(ENCODER_REPORT_POSITION, encoder)));
    // Both pins now belong to the encoder, so their recorded digital reporting is switched off.
    for (int pin : {pinA, pinB}) {
        pinModes[pin] = MODE_ENCODER;
        pinReporting[pin] = REPORT_OFF;
    }
    return handedOn();
}

// The return value only concerns the sending. The position arrives later through
// applyEncoderReply(), and getEncoderPosition() gives the old one until then.
bool ofQuorbel::requestEncoderPosition(int encoder) {
    if (const std::string why = encoderProblem(encoder); !why.empty()) return refuse("requestEncoderPosition", why);
    return sendFeatureMessage(encodeEncoderCommand(command(ENCODER_REPORT_POSITION, encoder)));
}

bool ofQuorbel::requestEncoderPositions() {
    return sendFeatureMessage(encodeEncoderCommand(command(ENCODER_REPORT_POSITIONS)));
}

bool ofQuorbel::encoderReset(int encoder) {
    if (const std::string why = encoderProblem(encoder); !why.empty()) return refuse("encoderReset", why);
    return sendFeatureMessage(encodeEncoderCommand(command(ENCODER_RESET_POSITION, encoder)));
}

bool ofQuorbel::setEncoderAutoReport(int mode) {
    if (mode != ENCODER_AUTO_OFF && mode != ENCODER_AUTO_EVERY_SAMPLE && mode != ENCODER_AUTO_ON_CHANGE)
        return refuse("setEncoderAutoReport", "mode " + std::to_string(mode) +
                                                  " is neither 0 (off), 1 (every sampling interval) nor 2 (on a change)");
    // Automatic reporting is one setting for all encoders, so no encoder number is passed.
    ofEncoderCommand c = command(ENCODER_REPORT_AUTO);
    c.autoReport = mode;
    return sendFeatureMessage(encodeEncoderCommand(c));
}

// Only the message is sent: the last position stays in the table, and the pins keep their recorded
// encoder mode until another call changes it.
bool ofQuorbel::encoderDetach(int encoder) {
    if (const std::string why = encoderProblem(encoder); !why.empty()) return refuse("encoderDetach", why);
    return sendFeatureMessage(encodeEncoderCommand(command(ENCODER_DETACH, encoder)));
}

std::optional<std::int32_t> ofQuorbel::getEncoderPosition(int encoder) const {
    // Checked here because the table is indexed directly below; a number outside it gives no value
    // instead of an invalid read.
    if (encoder < 0 || encoder >= ENCODERS_MAX) return std::nullopt;
    return encoderPositions[std::size_t(encoder)];
}

void ofQuorbel::applyEncoderReply(const std::vector<unsigned char>& message) {
    std::vector<ofEncoderPosition> positions;
    std::string why;
    // A report that fails to decode is dropped whole, so the table keeps its former positions and
    // no event is raised.
    if (!decodeEncoderPositions(message, positions, why)) return;
    // Every position enters the table before the first event, so each
    // listener sees the whole report.
    for (const ofEncoderPosition& p : positions) encoderPositions[std::size_t(p.encoder)] = p.position;
    for (const ofEncoderPosition& p : positions) ofNotifyEvent(encoderPositionEvent, p, this);
}
