/*
 * Simulates a board's pins: apply() picks a handler by message kind, and the handler checks the
 * request, updates the per-pin tables and returns a console line plus any reply bytes. The tables
 * modes_, levels_ and values_ are shared by the handlers and the report builders, so a query
 * answers with what earlier messages left there. capabilities() decides which modes a pin takes
 * and also feeds the capability reply, which keeps the two in agreement. The tables are sized for
 * the largest layout and indexed directly, so a pin or port must be checked against the layout
 * before it is used as an index.
 */
#include "BoardModel.h"

#include <algorithm>
#include <cstdio>

#include <firmata-client/firmataProtocol.h>
#include <firmata-client/ofMessageText.h>
#include <firmata-client/ofSevenBit.h>

namespace {
using Kind = ofFirmataMessage::Kind;

// Pins 0 and 1: the serial port that carries the protocol. Both firmwares list
// no mode for them, so every mode set on them is refused; they start (and stay)
// in mode SERIAL, which is what a pin-state query about them answers.
constexpr int kSerialPins = 2;
// Resolutions in bits, as the capability reply gives them.
constexpr int kDigitalBits = 1;
constexpr int kPwmBits = 8;
constexpr int kServoBits = 14;
constexpr int kAnalogBits = 10;

// These pin tests are stored in the layouts as plain function pointers. They answer false for any
// number outside their lists, pins beyond the board included.
bool largePwmPin(int pin) { return (pin >= 2 && pin <= 13) || (pin >= 44 && pin <= 46); }
bool largeI2cPin(int pin) { return pin == 20 || pin == 21; }
bool unoPwmPin(int pin) { return pin == 3 || pin == 5 || pin == 6 || pin == 9 || pin == 10 || pin == 11; }
bool unoI2cPin(int pin) { return pin == 18 || pin == 19; }

// Builds a refusal with no reply bytes. It undoes nothing, so a handler that must leave the pins
// alone has to call it before it writes to the tables.
BoardModel::Outcome ignored(const std::string& what, const std::string& why) {
    return {what + " ignored: " + why, {}};
}

std::string noSuchMode(int pin, int mode) {
    return "pin " + std::to_string(pin) + " has no " + pinModeName(mode) + " mode";
}
}  // namespace

// Static because BoardModel keeps only a reference to its layout. The numbers give 70 - 54 = 16
// analog inputs and (70 + 7) / 8 = 9 ports; a larger pin count would overrun the model's fixed
// arrays.
const BoardLayout& largeBoardLayout() {
    static const BoardLayout layout{"large", 70, 54, largePwmPin, largeI2cPin, 48};
    return layout;
}

// Gives 20 - 14 = 6 analog inputs and (20 + 7) / 8 = 3 ports, the last one holding only pins 16 to
// 19.
const BoardLayout& unoBoardLayout() {
    static const BoardLayout layout{"uno", 20, 14, unoPwmPin, unoI2cPin, 12};
    return layout;
}

// The match is exact, including case: "uno" is found, "Uno" gives nullptr. The result points to a
// static layout, so the caller must not delete it.
const BoardLayout* findBoardLayout(const std::string& name) {
    for (const BoardLayout* layout : {&largeBoardLayout(), &unoBoardLayout()})
        if (name == layout->name) return layout;
    return nullptr;
}

const BoardModel::Identity& BoardModel::identity() const {
    static const Identity standard{kProtocolMajor, kProtocolMinor, kFirmwareMajor, kFirmwareMinor, kFirmwareName};
    static const Identity configurableFirmware{configurable::kProtocolMajor, configurable::kProtocolMinor,
                                               configurable::kFirmwareMajor, configurable::kFirmwareMinor,
                                               configurable::kFirmwareName};
    return firmware_ == Firmware::Configurable ? configurableFirmware : standard;
}

// Also run by the constructor, so it must not depend on an earlier state. The sampling interval,
// the legacy servo switch and the sysex buffer are deliberately absent here and keep their values.
void BoardModel::reset() {
    modes_.fill(0);
    for (int pin = 0; pin < layout_.digitalPins; ++pin) {
        // The serial test comes first, then the analog one. On the small layout pin 1 becomes
        // SERIAL, pin 13 OUTPUT and pin 14 ANALOG; entries past the layout's last pin keep the 0
        // from the fill.
        modes_[pin] = pin < kSerialPins ? MODE_SERIAL : pin >= layout_.firstAnalogPin ? MODE_ANALOG : MODE_OUTPUT;
    }
    levels_.fill(0);
    values_.fill(0);
    analogReporting_.fill(false);
    portReporting_.fill(false);
    servoAttached_.fill(false);
    i2c_.turnOff();
    features_.reset();
}

// Goes further than a system reset: bytes left in the sysex buffer by earlier messages survive
// reset() but not a power-up.
void BoardModel::powerUp(BoardClock::time_point now) {
    reset();
    sysexBuffer_.clear();
    if (firmware_ == Firmware::Configurable) features_.powerUp(now);
}

void BoardModel::tick(BoardClock::time_point now, std::vector<Outcome>& out) {
    if (firmware_ == Firmware::Configurable) features_.tick(now, samplingInterval_, out);
}

std::string BoardModel::sensorStep(const SensorStep& step, BoardClock::time_point now) {
    if (firmware_ == Firmware::Standard) return "sensor step ignored: the standard firmware has no sensors";
    return features_.sensorStep(step, now);
}

// time_point::max() stands for "nothing scheduled". It works in a comparison or a minimum, but
// adding a duration to it would overflow.
BoardClock::time_point BoardModel::nextDue() const {
    return firmware_ == Firmware::Configurable ? features_.nextDue(samplingInterval_) : BoardClock::time_point::max();
}

// The features' way to claim a pin. It checks neither the pin's range nor whether the mode is
// supported, so the caller must do that first. Unlike pinMode() it attaches no servo for SERVO and
// leaves a PULLUP pin low.
void BoardModel::takePin(int pin, int mode) {
    // Must run before modes_ is overwritten, because the old mode tells whether the pin belonged
    // to the bus.
    if (modes_[pin] == MODE_I2C && mode != MODE_I2C && i2c_.on()) i2c_.turnOff();
    if (mode != MODE_SERVO) detachServo(pin);
    modes_[pin] = mode;
    levels_[pin] = 0;
    values_[pin] = 0;
}

std::vector<uint8_t> BoardModel::versionReport() const {
    return {uint8_t(REPORT_VERSION), uint8_t(identity().protocolMajor), uint8_t(identity().protocolMinor)};
}

std::vector<uint8_t> BoardModel::firmwareReport() const {
    std::vector<uint8_t> out{uint8_t(START_SYSEX), uint8_t(REPORT_FIRMWARE), uint8_t(identity().firmwareMajor),
                             uint8_t(identity().firmwareMinor)};
    // Each character travels as two 7-bit bytes, low bits first, so no name byte can be taken for
    // a status byte: 'f' (0x66) becomes 0x66 0x00.
    ofAppendPairs(out, std::string(identity().firmwareName));
    out.push_back(uint8_t(END_SYSEX));
    return out;
}

std::vector<uint8_t> BoardModel::analogReading(int input, int value) {
    // The input number shares the byte with the command, so only its low four bits fit; 16 would
    // come out as input 0.
    std::vector<uint8_t> out{uint8_t(ANALOG_MESSAGE | (input & 0x0F))};
    ofAppendGroups(out, uint32_t(value), 2);
    return out;
}

std::vector<uint8_t> BoardModel::portReport(int port) const {
    int bits = 0;
    for (int i = 0; i < 8; ++i) {
        int pin = port * 8 + i;
        // The range test must stay first: port 8 of the large layout covers numbers 64 to 71, and
        // 70 and 71 lie past the end of modes_.
        bool input = pin < layout_.digitalPins && (modes_[pin] == MODE_INPUT || modes_[pin] == MODE_PULLUP);
        if (input && levels_[pin]) bits |= 1 << i;
    }
    std::vector<uint8_t> out{uint8_t(DIGITAL_MESSAGE | port)};
    // Eight pins need more than one 7-bit group, so the port's last pin travels in the second
    // byte: 0x80 is sent as 0x00 0x01.
    ofAppendGroups(out, uint32_t(bits), 2);
    return out;
}

// An empty list means the pin takes no mode at all, which is how out-of-range pins and the
// standard firmware's serial pins get refused through supports(). For example, pin 20 of the large
// layout yields INPUT, OUTPUT, SERVO, I2C and PULLUP.
std::vector<BoardModel::Capability> BoardModel::capabilities(int pin) const {
    if (pin < 0 || pin >= layout_.digitalPins) return {};
    if (firmware_ == Firmware::Configurable) return ConfigurableFeatures::capabilities(pin);
    if (pin < kSerialPins) return {};
    std::vector<Capability> out = {{MODE_INPUT, kDigitalBits}, {MODE_OUTPUT, kDigitalBits}};
    if (pin >= layout_.firstAnalogPin) out.push_back({MODE_ANALOG, kAnalogBits});
    if (layout_.isPwmPin(pin)) out.push_back({MODE_PWM, kPwmBits});
    out.push_back({MODE_SERVO, kServoBits});
    if (layout_.isI2cPin(pin)) out.push_back({MODE_I2C, kDigitalBits});
    out.push_back({MODE_PULLUP, kDigitalBits});
    return out;
}

bool BoardModel::supports(int pin, int mode) const {
    for (const Capability& c : capabilities(pin))
        if (c.mode == mode) return true;
    return false;
}

// On the large layout pin 54 gives 0 and pin 69 gives 15; on the small one pin 14 gives 0.
int BoardModel::analogChannel(int pin) const {
    return pin >= layout_.firstAnalogPin && pin < layout_.digitalPins ? pin - layout_.firstAnalogPin : -1;
}

std::vector<uint8_t> BoardModel::capabilityReport() const {
    std::vector<uint8_t> out{uint8_t(START_SYSEX), uint8_t(CAPABILITY_RESPONSE)};
    for (int pin = 0; pin < layout_.digitalPins; ++pin) {
        for (const Capability& c : capabilities(pin)) {
            out.push_back(uint8_t(c.mode));
            out.push_back(uint8_t(c.resolution));
        }
        // Written even for a pin without modes. The host numbers the pins by counting these end
        // marks, so leaving one out would shift every later pin.
        out.push_back(uint8_t(CAPABILITY_END));
    }
    out.push_back(uint8_t(END_SYSEX));
    return out;
}

std::vector<uint8_t> BoardModel::analogMappingReport() const {
    std::vector<uint8_t> out{uint8_t(START_SYSEX), uint8_t(ANALOG_MAPPING_RESPONSE)};
    for (int pin = 0; pin < layout_.digitalPins; ++pin) {
        int channel = analogChannel(pin);
        // One byte per pin, with the end mark meaning "no channel". The small layout sends
        // fourteen end marks and then 0 to 5.
        out.push_back(uint8_t(channel < 0 ? CAPABILITY_END : channel));
    }
    out.push_back(uint8_t(END_SYSEX));
    return out;
}

int BoardModel::state(int pin) const {
    switch (modes_[pin]) {
    case MODE_INPUT:
    case MODE_OUTPUT:
    case MODE_PULLUP: return levels_[pin];
    case MODE_PWM:
    case MODE_SERVO: return values_[pin];
    default: return 0;
    }
}

std::vector<uint8_t> BoardModel::pinStateReport(int pin) const {
    std::vector<uint8_t> out{uint8_t(START_SYSEX), uint8_t(PIN_STATE_RESPONSE), uint8_t(pin), uint8_t(modes_[pin])};
    // At least one group, then as many as the value needs.
    const uint32_t value = uint32_t(state(pin));
    // A value of 0 takes one group, while 300 = 2 * 128 + 44 takes two, sent as 0x2C 0x02.
    ofAppendGroups(out, value, ofGroupCount(value));
    out.push_back(uint8_t(END_SYSEX));
    return out;
}

// Reads data bytes without checking the length, so it relies on the framer to deliver each kind
// with its bytes in place. Kinds that leave the switch without returning end in the malformed
// line.
BoardModel::Outcome BoardModel::apply(const ofFirmataMessage& m, BoardClock::time_point now) {
    switch (m.kind) {
    case Kind::PinMode: return pinMode(m);
    case Kind::Digital: return digitalWrite(m);
    case Kind::Analog: return analogWrite(m);
    case Kind::ReportAnalog: {
        bool on = m.data[0] != 0;
        std::string what = "analog " + std::to_string(m.channel) + " reporting " + (on ? "on" : "off");
        // On the large board every nibble is an input.
        if (m.channel >= layout_.analogInputs()) return ignored(what, "no such analog input");
        analogReporting_[m.channel] = on;
        return {what, {}};
    }
    case Kind::ReportDigital: {
        bool on = m.data[0] != 0;
        std::string what = "port " + std::to_string(m.channel) + " reporting " + (on ? "on" : "off");
        if (m.channel >= layout_.ports()) return ignored(what, "no such port");
        portReporting_[m.channel] = on;
        // A port that starts reporting tells its current state at once.
        return {what, on ? portReport(m.channel) : std::vector<uint8_t>{}};
    }
    case Kind::Version: return {"version request", versionReport()};
    case Kind::SystemReset: reset(); return {"system reset", {}};
    case Kind::SysEx: return sysEx(m, now);
    case Kind::Malformed: break;
    }
    return {"malformed input skipped: " + m.problem, {}};
}

// The range check precedes everything that indexes the tables. The text in `what` grows along the
// way, so a refusal still tells which side effects took place before it.
BoardModel::Outcome BoardModel::pinMode(const ofFirmataMessage& m) {
    int pin = m.data[0], mode = m.data[1];
    std::string what = "pin " + std::to_string(pin) + " mode " + modeName(mode);
    if (pin >= layout_.digitalPins) return ignored(what, "no such pin");
    if (firmware_ == Firmware::Configurable) {
        // The firmware's features let go of what they held (its DHT sensor)
        // at any mode change, taken or not.
        std::vector<std::string> notes;
        features_.pinModeSet(notes);
        for (const std::string& note : notes) what += " (" + note + ")";
        if (!supports(pin, mode)) return ignored(what, noSuchMode(pin, mode));
    }
    if (!isNamedPinMode(mode)) return ignored(what, "unknown mode");
    if (!supports(pin, mode)) return ignored(what, noSuchMode(pin, mode));
    // A bus pin taken for something else ends I2C, as on the firmware.
    if (modes_[pin] == MODE_I2C && mode != MODE_I2C && i2c_.on()) {
        // Done while modes_ still holds the old mode. Only this pin changes its entry; the other
        // bus pin stays listed as I2C although the bus is off.
        i2c_.turnOff();
        what += " (I2C off)";
    }
    modes_[pin] = mode;
    // A pulled-up input reads high while nothing drives it.
    levels_[pin] = mode == MODE_PULLUP ? 1 : 0;
    // The firmware clears a pin's state with every mode it sets.
    values_[pin] = 0;
    // SERVO attaches the pin's servo unless it is attached; any other mode
    // lets it go.
    if (mode != MODE_SERVO) {
        detachServo(pin);
        return {what, {}};
    }
    // Zeros ask for the default pulse range, and false leaves a servo that is already attached as
    // it is, so setting SERVO twice does not lose a configured range.
    std::vector<uint8_t> reply = attachServo(pin, 0, 0, false);
    if (!reply.empty()) what += " (no servo left: answered \"Max servos attached\")";
    return {what, reply};
}

BoardModel::Outcome BoardModel::digitalWrite(const ofFirmataMessage& m) {
    int port = m.channel;
    // Two data bytes carry 14 bits but a port has eight pins, so the upper six are dropped. Data
    // 0x00 0x01 is 128, which is bit 7 of the port.
    int bits = ofValue14(m.data[0], m.data[1]) & 0xFF;
    std::string what = "port " + std::to_string(port) + " = " + ofPortBits(bits);
    if (port >= layout_.ports()) return ignored(what, "no such port");
    // Only output pins follow the message; the pins that changed are named.
    std::string changes;
    for (int i = 0; i < 8; ++i) {
        int pin = port * 8 + i;
        // The pin range is tested before the mode because the last port may be only partly filled.
        if (pin >= layout_.digitalPins || modes_[pin] != MODE_OUTPUT) continue;
        int level = (bits >> i) & 1;
        // Skipping equal levels keeps the line to real changes: sending port 6 = 1 twice names pin
        // 48 the first time and says "no change" the second.
        if (level == levels_[pin]) continue;
        levels_[pin] = level;
        if (!changes.empty()) changes += ", ";
        changes += "pin " + std::to_string(pin) + (level ? " high" : " low");
    }
    return {what + " (" + (changes.empty() ? "no change" : changes) + ")", {}};
}

BoardModel::Outcome BoardModel::analogWrite(const ofFirmataMessage& m) {
    // Here the channel is a digital pin number, whereas in a ReportAnalog message it is an analog
    // input.
    int pin = m.channel;
    return analogValue(pin, ofValue14(m.data[0], m.data[1]));
}

BoardModel::Outcome BoardModel::analogValue(int pin, int value) {
    if (pin >= layout_.digitalPins) return ignored("pwm " + std::to_string(pin) + " = " + std::to_string(value), "no such pin");
    if (modes_[pin] == MODE_SERVO) return servoValue(pin, value);
    std::string what = "pwm " + std::to_string(pin) + " = " + std::to_string(value);
    if (modes_[pin] != MODE_PWM) return ignored(what, "pin " + std::to_string(pin) + " is in mode " + modeName(modes_[pin]));
    // Stored as received, without a cut to 8 bits, so a pin state reply returns the same number.
    values_[pin] = value;
    return {what, {}};
}

BoardModel::Outcome BoardModel::servoValue(int pin, int value) {
    std::string what = "servo " + std::to_string(pin) + " = " + std::to_string(value);
    // Repeats the range and mode checks because SERVO_WRITE comes here directly, without passing
    // analogValue().
    if (pin >= layout_.digitalPins) return ignored(what, "no such pin");
    if (modes_[pin] != MODE_SERVO) return ignored(what, "pin " + std::to_string(pin) + " is in mode " + modeName(modes_[pin]));
    // The raw value is kept even with no servo attached. The pulse width is worked out for the
    // line only, so a pin state query returns the value that was sent.
    values_[pin] = value;
    what += servoAttached_[pin] ? " (" + std::to_string(servoPulse(pin, value)) + " us)" : " (no servo attached)";
    return {what, {}};
}

BoardModel::Outcome BoardModel::pinStateQuery(const std::vector<uint8_t>& d) const {
    if (d.size() < 2) return ignored("pin state query", "no pin");
    int pin = d[1];
    std::string what = "pin state query " + std::to_string(pin);
    if (pin >= layout_.digitalPins) return ignored(what, "no such pin");
    return {what, pinStateReport(pin)};
}

BoardModel::Outcome BoardModel::sysEx(const ofFirmataMessage& m, BoardClock::time_point now) {
    const std::vector<uint8_t>& d = m.data;  // d[0] is the command
    if (firmware_ == Firmware::Configurable) {
        // Each message is written over the start of the firmware's buffer.
        const size_t kept = std::min(d.size(), size_t(configurable::kMaxSysexSize));
        // The buffer grows but never shrinks, and only its start is overwritten. After a 6-byte
        // message, a 3-byte one leaves bytes 3 to 5 of the first in place, where the features can
        // read them.
        if (sysexBuffer_.size() < kept) sysexBuffer_.resize(kept);
        std::copy(d.begin(), d.begin() + long(kept), sysexBuffer_.begin());
        // Comes after the copy, so commands the features do not handle also leave their bytes in
        // the buffer before they go on to the common switch.
        if (ConfigurableFeatures::handles(d[0])) return features_.sysEx(d, sysexBuffer_, now, *this);
    }
    const bool oldServoCommand = d[0] == SERVO_ATTACH || d[0] == SERVO_DETACH || d[0] == SERVO_WRITE;
    // Taken out before the switch, so the three SERVO_ cases below run only when the legacy servo
    // option is on.
    if (oldServoCommand && !legacyServo_) return oldServo(m);
    switch (d[0]) {
    case REPORT_FIRMWARE: return {"firmware request", firmwareReport()};
    case STRING_DATA: {
        std::string line = "string \"" + ofPairText(d, 1) + "\"";
        // The command byte counts in the size, so complete character pairs give an odd total:
        // "tick" is 1 + 8 = 9. An even size means half a pair is left over.
        if (d.size() % 2 == 0) line += " (odd last byte dropped)";
        return {line, {}};
    }
    case SERVO_ATTACH: {
        if (d.size() < 2) return ignored("servo attach", "no pin");
        int pin = d[1];
        std::string what = "servo " + std::to_string(pin) + " attach";
        if (d.size() >= 6) what += " " + std::to_string(ofValue14(d[2], d[3])) + ".." + std::to_string(ofValue14(d[4], d[5]));
        if (pin >= layout_.digitalPins) return ignored(what, "no such pin");
        if (!supports(pin, MODE_SERVO)) return ignored(what, noSuchMode(pin, MODE_SERVO));
        // Set before attaching, so the pin is in SERVO mode even when no servo is left. A message
        // under six bytes lacks a full range and passes zeros for the default; true applies the
        // range to an attached servo as well.
        modes_[pin] = MODE_SERVO;
        return {what, attachServo(pin, d.size() >= 6 ? ofValue14(d[2], d[3]) : 0, d.size() >= 6 ? ofValue14(d[4], d[5]) : 0, true)};
    }
    case SERVO_DETACH: {
        if (d.size() < 2) return ignored("servo detach", "no pin");
        int pin = d[1];
        std::string what = "servo " + std::to_string(pin) + " detach";
        if (pin >= layout_.digitalPins) return ignored(what, "no such pin");
        // Tests OUTPUT rather than SERVO because that is the mode the pin ends up in.
        if (!supports(pin, MODE_OUTPUT)) return ignored(what, noSuchMode(pin, MODE_OUTPUT));
        modes_[pin] = MODE_OUTPUT;
        levels_[pin] = 0;
        detachServo(pin);
        return {what, {}};
    }
    case SERVO_WRITE:
        if (d.size() < 4) return ignored("servo write", "needs a pin and two value bytes");
        return servoValue(d[1], ofValue14(d[2], d[3]));
    case CAPABILITY_QUERY: return {"capability query", capabilityReport()};
    case ANALOG_MAPPING_QUERY: return {"analog mapping query", analogMappingReport()};
    case PIN_STATE_QUERY: return pinStateQuery(d);
    // The handlers get the whole message, command included, so the pin is at index 1.
    case EXTENDED_ANALOG: return extendedAnalog(d);
    case SERVO_CONFIG: return servoConfig(d);
    case SAMPLING_INTERVAL: return samplingIntervalMessage(d);
    case I2C_CONFIG:
    case I2C_REQUEST: return i2cMessage(d);
    default: {
        char buf[8];
        // Two hex digits cover any byte, so the text takes five characters with its terminator and
        // fits the buffer.
        std::snprintf(buf, sizeof buf, "0x%02X", d[0]);
        std::string what = std::string("sysex ") + buf;
        if (d.size() > 1) what += " " + ofHexBytes(d, 1);
        return ignored(what, "unknown command");
    }
    }
}
