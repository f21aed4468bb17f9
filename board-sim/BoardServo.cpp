// BoardModel: servos, the extended analog message and the sampling
// interval, as the standard firmware and its servo library handle them.

#include "BoardModel.h"

#include <cstdio>

#include <firmata-client/ofMessageText.h>
#include <firmata-client/ofSevenBit.h>

#include "StringData.h"

namespace {
// The servo library's default range and its step: a range is kept as two
// signed bytes, each the distance from the default in 4 us steps.
constexpr int kDefaultMinPulse = 544;
constexpr int kDefaultMaxPulse = 2400;
constexpr int kRangeStep = 4;
// A servo value below this is an angle, from it on a pulse width.
constexpr int kAngleLimit = kDefaultMinPulse;
constexpr int kMaxAngle = 180;

constexpr char kMaxServosText[] = "Max servos attached";

BoardModel::Outcome ignored(const std::string& what, const std::string& why) { return {what + " ignored: " + why, {}}; }

std::vector<uint8_t> textMessage(const char* text) {
    std::vector<uint8_t> out;
    appendStringData(out, text);
    return out;
}
}  // namespace

int BoardModel::attachedServos() const {
    int n = 0;
    for (bool attached : servoAttached_) n += attached;
    return n;
}

std::vector<uint8_t> BoardModel::attachServo(int pin, int minPulse, int maxPulse, bool again) {
    if (servoAttached_[pin] && !again) return {};
    servoAttached_[pin] = false;
    if (attachedServos() >= layout_.maxServos) return textMessage(kMaxServosText);
    // A range of 0 (or less) on either end: the library's default.
    if (minPulse <= 0 || maxPulse <= 0) {
        minPulse = kDefaultMinPulse;
        maxPulse = kDefaultMaxPulse;
    }
    // Kept as the library keeps it: truncated to 4 us steps and wrapped into
    // a signed byte, so a range far from the default comes out otherwise.
    servoMin_[pin] = int8_t(uint8_t((kDefaultMinPulse - minPulse) / kRangeStep));
    servoMax_[pin] = int8_t(uint8_t((kDefaultMaxPulse - maxPulse) / kRangeStep));
    servoAttached_[pin] = true;
    return {};
}

int BoardModel::servoPulse(int pin, int value) const {
    const long low = kDefaultMinPulse - servoMin_[pin] * kRangeStep;
    const long high = kDefaultMaxPulse - servoMax_[pin] * kRangeStep;
    long pulse = value;
    if (value < kAngleLimit) {
        const long angle = value < 0 ? 0 : value > kMaxAngle ? kMaxAngle : value;
        pulse = angle * (high - low) / kMaxAngle + low;
    }
    if (pulse < low) pulse = low;
    else if (pulse > high) pulse = high;
    return int(pulse);
}

BoardModel::Outcome BoardModel::extendedAnalog(const std::vector<uint8_t>& d) {
    // The pin and at least one value group; at most three groups are read.
    if (d.size() < 3) return ignored("extended analog", "needs a pin and a value");
    return analogValue(d[1], int(ofReadGroups(d, 2, 3)));
}

BoardModel::Outcome BoardModel::servoConfig(const std::vector<uint8_t>& d) {
    if (d.size() < 6) return ignored("servo config", "needs a pin and two pulse widths");
    const int pin = d[1];
    const int minPulse = ofValue14(d[2], d[3]);
    const int maxPulse = ofValue14(d[4], d[5]);
    std::string what = "servo " + std::to_string(pin) + " config " + std::to_string(minPulse) + ".." +
                       std::to_string(maxPulse) + " us";
    if (pin >= layout_.digitalPins) return ignored(what, "no such pin");
    if (!supports(pin, MODE_SERVO)) return ignored(what, "pin " + std::to_string(pin) + " has no SERVO mode");
    // The firmware attaches with the range, then sets the mode, which
    // attaches once more if the first found no servo left: two texts then.
    std::vector<uint8_t> reply = attachServo(pin, minPulse, maxPulse, true);
    modes_[pin] = MODE_SERVO;
    levels_[pin] = 0;
    values_[pin] = 0;
    if (!reply.empty()) {
        std::vector<uint8_t> second = attachServo(pin, 0, 0, false);
        reply.insert(reply.end(), second.begin(), second.end());
        return {what + ", mode SERVO (no servo left: answered \"" + kMaxServosText + "\" twice)", reply};
    }
    const int low = servoPulse(pin, 0);
    const int high = servoPulse(pin, kMaxAngle);
    what += ", mode SERVO";
    if (low != minPulse || high != maxPulse)
        what += " (the servo library keeps it as " + std::to_string(low) + ".." + std::to_string(high) + " us)";
    return {what, {}};
}

BoardModel::Outcome BoardModel::samplingIntervalMessage(const std::vector<uint8_t>& d) {
    if (d.size() < 3) return ignored("sampling interval", "needs two bytes");
    const int asked = ofValue14(d[1], d[2]);
    // The firmware takes anything below 1 ms as 1 ms.
    samplingInterval_ = asked < 1 ? 1 : asked;
    std::string what = "sampling interval " + std::to_string(samplingInterval_) + " ms";
    if (asked != samplingInterval_) what += " (asked for " + std::to_string(asked) + ")";
    return {what, {}};
}

BoardModel::Outcome BoardModel::oldServo(const ofFirmataMessage& m) {
    const std::vector<uint8_t>& d = m.data;
    char command[8];
    std::snprintf(command, sizeof command, "0x%02X", d[0]);
    std::string what = std::string("sysex ") + command;
    if (d.size() > 1) what += " " + ofHexBytes(d, 1);
    const char* name = d[0] == SERVO_ATTACH ? "attach" : d[0] == SERVO_DETACH ? "detach" : "write";
    return ignored(what, std::string("unknown command (the old servo ") + name +
                             ", which the standard firmware does not know; --legacy-servo takes it)");
}
