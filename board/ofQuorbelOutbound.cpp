// ofQuorbel: every command sent to the board, with its guards and the table
// updates it makes. Each command is an OutputBatch of its own: its bytes,
// and those of the commands it calls, are collected and written with one
// call when the outermost batch ends.

#include <firmata-client/ofQuorbel.h>

#include "ofQuorbelIndex.h"
#include <firmata-client/ofLog.h>
#include <firmata-client/ofSevenBit.h>
#include <firmata-client/ofTime.h>

namespace {

unsigned char byteOf(int v) { return static_cast<unsigned char>(v & 0xFF); }

int portOf(int pin) { return pin >> 3; }

// What a data byte can carry: a value with bit 7 set would be a status byte
// on the wire (FF a system reset, C8 another message), and one cut to its
// low 8 bits another value than the one asked for.
bool fitsDataByte(int v) { return v >= 0 && v <= 0x7F; }

}  // namespace

ofQuorbel::OutputBatch::OutputBatch(ofQuorbel& client) : client_(client) { ++client_.batchDepth; }

ofQuorbel::OutputBatch::~OutputBatch() {
    if (--client_.batchDepth == 0) client_.sendCollected();
}

bool ofQuorbel::sendCollected() {
    if (outgoing.empty()) return true;
    const bool whole = link.writeBytes(outgoing.data(), outgoing.size()) == outgoing.size();
    outgoing.clear();
    return whole;
}

bool ofQuorbel::handedOn() {
    // Inside a caller's batch the bytes go out with it: the line being open
    // is as much as can be known now.
    if (batchDepth > 1) return link.isInitialized();
    return sendCollected();
}

bool ofQuorbel::refuse(const char* call, const std::string& why) const {
    ofLog(OF_LOG_WARNING, std::string("ofQuorbel: ") + call + ": " + why + "; nothing sent", link.deviceName());
    return false;
}

void ofQuorbel::putByte(unsigned char b) {
    const OutputBatch whole(*this);
    outgoing.push_back(b);
}

void ofQuorbel::putTwo7bitBytes(int v) {
    const OutputBatch whole(*this);
    // The two lowest groups of v in two's complement (-1 gives 7F 7F).
    const std::uint32_t bits = static_cast<std::uint32_t>(v);
    putByte(ofGroup7(bits, 0));
    putByte(ofGroup7(bits, 1));
}

void ofQuorbel::beginSysEx() { putByte(START_SYSEX); }

void ofQuorbel::endSysEx() { putByte(END_SYSEX); }

bool ofQuorbel::writeSysEx(unsigned char command, const std::vector<unsigned char>& data) {
    const OutputBatch whole(*this);
    beginSysEx();
    putByte(command);
    for (unsigned char b : data) putByte(b);
    endSysEx();
    return handedOn();
}

bool ofQuorbel::writeString(const std::string& text) {
    const OutputBatch whole(*this);
    beginSysEx();
    putByte(STRING_DATA);
    // Taken as a signed byte, a character with its top bit set goes out as
    // (low 7 bits, 0x7F); the receiver's (p + 128 q) mod 256 restores it.
    for (char c : text) putTwo7bitBytes(static_cast<signed char>(c));
    endSysEx();
    return handedOn();
}

bool ofQuorbel::requestFirmware() {
    const OutputBatch whole(*this);
    beginSysEx();
    putByte(REPORT_FIRMWARE);
    endSysEx();
    announcementQuestionAsked(Question::firmware);
    return handedOn();
}

bool ofQuorbel::requestProtocolVersion() {
    const OutputBatch whole(*this);
    putByte(REPORT_VERSION);
    versionAsked();
    announcementQuestionAsked(Question::version);
    return handedOn();
}

bool ofQuorbel::requestCapabilities() { return writeSysEx(CAPABILITY_QUERY, {}); }

bool ofQuorbel::requestAnalogMapping() { return writeSysEx(ANALOG_MAPPING_QUERY, {}); }

bool ofQuorbel::requestPinState(int pin) {
    // A pin beyond 127 would not even fit in a data byte.
    if (!isPin(pin)) return false;
    return writeSysEx(PIN_STATE_QUERY, {byteOf(pin)});
}

bool ofQuorbel::resetBoard() {
    const OutputBatch whole(*this);
    putByte(SYSTEM_RESET);
    return handedOn();
}

bool ofQuorbel::setPinMode(int pin, int mode) {
    if (!isPin(pin)) return false;
    // The line this very client talks over may run through the pin.
    if (isPinOffLimits(pin)) return false;
    if (!fitsDataByte(mode))
        return refuse("setPinMode", "mode " + std::to_string(mode) + " of pin " + std::to_string(pin) +
                                        " is outside 0..127, what a data byte carries");
    const OutputBatch whole(*this);
    putByte(SET_PIN_MODE);
    putByte(byteOf(pin));
    putByte(byteOf(mode));
    pinModes[pin] = mode;
    // A pull-up input is an input: it reports like one.
    if (mode == MODE_INPUT || mode == MODE_PULLUP) {
        pinReporting[pin] = REPORT_ON;
        setPortReporting(portOf(pin), REPORT_ON);
    } else {
        pinReporting[pin] = REPORT_OFF;
        switchPortOffUnlessReporting(portOf(pin));
    }
    return handedOn();
}

bool ofQuorbel::setAnalogReporting(int analogPin, int value) {
    if (!isAnalogInput(analogPin)) return false;
    if (!fitsDataByte(value))
        return refuse("setAnalogReporting", "value " + std::to_string(value) + " for analog input " +
                                                std::to_string(analogPin) + " is outside 0..127, what a data byte carries");
    const OutputBatch whole(*this);
    // An input that starts reporting: the board is given its time to talk
    // before a quiet counts as silence.
    if (value != REPORT_OFF && (analogReporting[analogPin] == REPORT_OFF || !reportingSentOnLink))
        quietSince = ofGetElapsedTimef();
    if (value != REPORT_OFF) reportingSentOnLink = true;
    putByte(byteOf(REPORT_ANALOG | analogPin));
    putByte(byteOf(value));
    analogReporting[analogPin] = value;
    return handedOn();
}

bool ofQuorbel::setPortReporting(int port, int value) {
    if (!isPort(port)) return false;
    if (!fitsDataByte(value))
        return refuse("setPortReporting", "value " + std::to_string(value) + " for port " + std::to_string(port) +
                                              " is outside 0..127, what a data byte carries");
    const OutputBatch whole(*this);
    putByte(byteOf(REPORT_DIGITAL | port));
    putByte(byteOf(value));
    portReporting[port] = value;
    return handedOn();
}

bool ofQuorbel::setPinReporting(int pin, int value) {
    if (!isPin(pin)) return false;
    // The line this very client talks over may run through the pin.
    if (isPinOffLimits(pin)) return false;
    if (!fitsDataByte(value))
        return refuse("setPinReporting", "value " + std::to_string(value) + " for pin " + std::to_string(pin) +
                                             " is outside 0..127, what a data byte carries");
    const OutputBatch whole(*this);
    pinReporting[pin] = value;
    if (value == REPORT_ON) {
        setPortReporting(portOf(pin), REPORT_ON);
    } else if (value == REPORT_OFF) {
        switchPortOffUnlessReporting(portOf(pin));
    } else {
        return false;  // stored; no message goes with it
    }
    return handedOn();
}

void ofQuorbel::switchPortOffUnlessReporting(int port) {
    for (int i = 0; i < 8; ++i) {
        if (pinReporting[port * 8 + i] == REPORT_ON) return;
    }
    setPortReporting(port, REPORT_OFF);
}

bool ofQuorbel::writeDigital(int pin, int value, bool force) {
    if (!isPin(pin)) return false;
    // The line this very client talks over may run through the pin.
    if (isPinOffLimits(pin)) return false;
    const OutputBatch whole(*this);
    // Input and output modes only; as an unsigned test a negative mode fails.
    if (static_cast<unsigned>(pinModes[pin]) > static_cast<unsigned>(MODE_OUTPUT)) return false;
    if (value == pinValues[pin] && !force) return false;
    pinValues[pin] = value;
    const int port = portOf(pin) & 0x0F;
    const int bit = 1 << (pin & 7);
    if (value == 1) portValues[port] |= bit;
    if (value == 0) portValues[port] &= ~bit;
    // The message carries the whole port: pins 8p..8p+6 in the first data
    // byte, pin 8p+7 as the lowest bit of the second.
    putByte(byteOf(DIGITAL_MESSAGE | port));
    putTwo7bitBytes(portValues[port]);
    return handedOn();
}

bool ofQuorbel::writeDigitalPort(int port, int levels) {
    if (!isPort(port) || levels < 0 || levels > 0xFF) return false;
    portValues[port] = levels;
    for (int i = 0; i < 8; ++i)
        if (pinModes[port * 8 + i] == MODE_OUTPUT) pinValues[port * 8 + i] = (levels >> i) & 1;
    const OutputBatch whole(*this);
    putByte(byteOf(DIGITAL_MESSAGE | port));
    putTwo7bitBytes(levels);
    return handedOn();
}

bool ofQuorbel::writeAnalog(int pin, int value, bool force) {
    if (!isPin(pin)) return false;
    // The line this very client talks over may run through the pin.
    if (isPinOffLimits(pin)) return false;
    const OutputBatch whole(*this);
    int* stored;
    if (pinModes[pin] == MODE_PWM) {
        stored = &pinValues[pin];
    } else if (pinModes[pin] == MODE_SERVO) {
        stored = &servoValues[pin];
    } else {
        return false;
    }
    if (value == *stored && !force) return false;
    if (pin >= EXTENDED_ANALOG_FIRST_PIN) {
        // The analog message's low nibble would name pin (pin & 15): a
        // higher pin goes out as the extended analog message, which carries
        // the whole pin number.
        if (!sendExtendedAnalog(pin, value)) return false;
    } else {
        putByte(byteOf(ANALOG_MESSAGE | (pin & 0x0F)));
        putTwo7bitBytes(value);
    }
    *stored = value;
    return handedOn();
}

bool ofQuorbel::writeServo(int pin, int value, bool force) {
    if (!isPin(pin)) return false;
    // The line this very client talks over may run through the pin.
    if (isPinOffLimits(pin)) return false;
    const OutputBatch whole(*this);
    if (pinModes[pin] != MODE_SERVO) return false;
    if (value == servoValues[pin] && !force) return false;
    beginSysEx();
    putByte(SERVO_WRITE);
    putByte(byteOf(pin));
    putTwo7bitBytes(value);
    endSysEx();
    servoValues[pin] = value;
    return handedOn();
}

bool ofQuorbel::attachServo(int pin, int minPulse, int maxPulse) {
    if (!isPin(pin)) return false;
    // The line this very client talks over may run through the pin.
    if (isPinOffLimits(pin)) return false;
    const OutputBatch whole(*this);
    beginSysEx();
    putByte(SERVO_ATTACH);
    putByte(byteOf(pin));
    putTwo7bitBytes(minPulse);
    putTwo7bitBytes(maxPulse);
    endSysEx();
    pinModes[pin] = MODE_SERVO;
    return handedOn();
}

bool ofQuorbel::detachServo(int pin) {
    if (!isPin(pin)) return false;
    // The line this very client talks over may run through the pin.
    if (isPinOffLimits(pin)) return false;
    const OutputBatch whole(*this);
    beginSysEx();
    putByte(SERVO_DETACH);
    putByte(byteOf(pin));
    endSysEx();
    pinModes[pin] = MODE_OUTPUT;
    return handedOn();
}
