// ofQuorbel: the stepper commands, their checks, and the table of what the
// board reported of each motor.

#include <firmata-client/ofQuorbel.h>

#include <algorithm>
#include <cmath>

namespace {

// Each answers why its argument cannot be sent; empty when it can.

std::string deviceProblem(int device) {
    // The public calls index stepperStates with the motor number, so this check has to come before
    // any use of the table.
    if (device >= 0 && device < STEPPER_DEVICES_MAX) return "";
    return "motor " + std::to_string(device) + " is outside 0.." + std::to_string(STEPPER_DEVICES_MAX - 1);
}

std::string groupProblem(int group) {
    if (group >= 0 && group < STEPPER_GROUPS_MAX) return "";
    return "group " + std::to_string(group) + " is outside 0.." + std::to_string(STEPPER_GROUPS_MAX - 1);
}

// Both limits themselves pass, and the range is the same on either side of zero.
std::string stepsProblem(const char* what, std::int64_t value) {
    if (value >= -OF_SIGNED28_MAX && value <= OF_SIGNED28_MAX) return "";
    return std::string(what) + " " + std::to_string(value) + " is beyond the +-" + std::to_string(OF_SIGNED28_MAX) +
           " the message carries";
}

// A speed (above 0) or an acceleration (0 or above) the firmware's float
// carries.
std::string realProblem(const char* what, double value, bool zeroOk) {
    // The isfinite() test is needed for NaN, for which both value < 0 and value == 0 are false.
    // With zeroOk false, 0 is refused as well: that is the difference between a speed and an
    // acceleration.
    if (!std::isfinite(value) || value < 0 || (!zeroOk && value == 0))
        return std::string(what) + " " + std::to_string(value) + (zeroOk ? " is below 0" : " is not above 0");
    // The value is encoded into a scratch buffer that is then dropped, so the encoder itself
    // decides what fits and no limits have to be repeated here.
    ofDataBytes probe;
    if (ofAppendCustomFloat(probe, value)) return "";
    return std::string(what) + " " + std::to_string(value) + " is beyond what the firmware's float carries";
}

// Takes its own copy because it sorts: {2, 5, 2} becomes {2, 2, 5}, and equal values end up side
// by side where adjacent_find() sees them. The caller's order is kept.
bool hasDuplicate(std::vector<int> values) {
    std::sort(values.begin(), values.end());
    return std::adjacent_find(values.begin(), values.end()) != values.end();
}

std::string configProblem(const ofStepperConfig& config) {
    const int pins = ofStepperPinCount(config.wires);
    // A pin count of 0 marks a wiring that is not known; it has to be caught first, as the next
    // check compares against this count.
    if (pins == 0) return "wires " + std::to_string(config.wires) + " is neither 1 (a driver) nor 2, 3 or 4";
    if (int(config.pins.size()) != pins)
        return std::to_string(config.pins.size()) + " pins given where " +
               (config.wires == STEPPER_DRIVER ? std::string("a driver") : std::to_string(config.wires) + " wires") +
               " takes " + std::to_string(pins);
    if (config.stepSize < STEPPER_WHOLE_STEP || config.stepSize > STEPPER_QUARTER_STEP)
        return "step size " + std::to_string(config.stepSize) + " is outside 0 (whole) .. 2 (quarter)";
    if (config.invert < 0 || config.invert > STEPPER_INVERT_MASK)
        return "invert bits " + std::to_string(config.invert) + " are outside 0.." + std::to_string(STEPPER_INVERT_MASK);
    // The enable pin joins the comparison, so pins 2 and 3 with enable pin 3 are refused. Its -1
    // means none and is left out. Whether the board has these pins is asked later, by
    // stepperConfig() through pinTakes().
    std::vector<int> all = config.pins;
    if (config.enablePin != -1) all.push_back(config.enablePin);
    if (hasDuplicate(all)) return "a pin is given twice";
    return "";
}

// The device field also carries the group number in the group commands; which of the two it is
// follows from the command alone.
ofStepperMessage message(int command, int device) {
    ofStepperMessage m;
    m.command = command;
    m.device = device;
    return m;
}

}  // namespace

bool ofQuorbel::stepperConfig(int device, const ofStepperConfig& config) {
    const char* call = "stepperConfig";
    if (const std::string why = deviceProblem(device); !why.empty()) return refuse(call, why);
    if (const std::string why = configProblem(config); !why.empty()) return refuse(call, why);
    // All pins are checked before anything is sent or noted, so one refused pin leaves the tables
    // as they were.
    for (int pin : config.pins)
        if (!pinTakes(call, pin, MODE_STEPPER)) return false;
    if (config.enablePin != -1 && !pinTakes(call, config.enablePin, MODE_STEPPER, MODE_OUTPUT)) return false;
    ofStepperMessage m = message(STEPPER_CONFIG, device);
    m.config = config;
    const bool sent = sendFeatureMessage(encodeStepperMessage(m));
    for (int pin : config.pins) {
        pinModes[pin] = MODE_STEPPER;
        pinReporting[pin] = REPORT_OFF;
    }
    // A fresh state drops the position and the moving flag of an earlier configuration; configured
    // has to be set after it, or the assignment would wipe it.
    stepperStates[std::size_t(device)] = ofStepperState();
    stepperStates[std::size_t(device)].configured = true;
    return sent;
}

// Only the board is told. The table keeps the position last reported, so a caller that wants the
// new one there has to ask with requestStepperPosition().
bool ofQuorbel::stepperZero(int device) {
    if (const std::string why = deviceProblem(device); !why.empty()) return refuse("stepperZero", why);
    return sendFeatureMessage(encodeStepperMessage(message(STEPPER_ZERO, device)));
}

bool ofQuorbel::stepperMove(int device, std::int32_t steps) {
    const char* call = "stepperMove";
    if (const std::string why = deviceProblem(device); !why.empty()) return refuse(call, why);
    if (const std::string why = stepsProblem("steps", steps); !why.empty()) return refuse(call, why);
    ofStepperMessage m = message(STEPPER_STEP, device);
    m.value = steps;
    // The flag stays up until applyStepperReply() gets the completion of this motor, or of a group
    // that holds it; no time limit lowers it.
    stepperStates[std::size_t(device)].moving = true;
    return sendFeatureMessage(encodeStepperMessage(m));
}

bool ofQuorbel::stepperTo(int device, std::int32_t position) {
    const char* call = "stepperTo";
    if (const std::string why = deviceProblem(device); !why.empty()) return refuse(call, why);
    if (const std::string why = stepsProblem("position", position); !why.empty()) return refuse(call, why);
    ofStepperMessage m = message(STEPPER_TO, device);
    m.value = position;
    stepperStates[std::size_t(device)].moving = true;
    return sendFeatureMessage(encodeStepperMessage(m));
}

bool ofQuorbel::stepperEnable(int device, bool on) {
    if (const std::string why = deviceProblem(device); !why.empty()) return refuse("stepperEnable", why);
    ofStepperMessage m = message(STEPPER_ENABLE, device);
    m.on = on;
    return sendFeatureMessage(encodeStepperMessage(m));
}

// The moving flag is not lowered here: that is left to the completion reply of the board.
bool ofQuorbel::stepperStop(int device) {
    if (const std::string why = deviceProblem(device); !why.empty()) return refuse("stepperStop", why);
    return sendFeatureMessage(encodeStepperMessage(message(STEPPER_STOP, device)));
}

// The result tells only of the sending. The position comes later, through applyStepperReply(),
// which stores it and raises stepperPositionEvent.
bool ofQuorbel::requestStepperPosition(int device) {
    if (const std::string why = deviceProblem(device); !why.empty()) return refuse("requestStepperPosition", why);
    return sendFeatureMessage(encodeStepperMessage(message(STEPPER_REPORT_POSITION, device)));
}

bool ofQuorbel::stepperSetSpeed(int device, double stepsPerSecond) {
    const char* call = "stepperSetSpeed";
    if (const std::string why = deviceProblem(device); !why.empty()) return refuse(call, why);
    if (const std::string why = realProblem("speed", stepsPerSecond, false); !why.empty()) return refuse(call, why);
    ofStepperMessage m = message(STEPPER_SET_SPEED, device);
    m.real = stepsPerSecond;
    return sendFeatureMessage(encodeStepperMessage(m));
}

bool ofQuorbel::stepperSetAcceleration(int device, double stepsPerSecondSquared) {
    const char* call = "stepperSetAcceleration";
    if (const std::string why = deviceProblem(device); !why.empty()) return refuse(call, why);
    // Zero passes here, unlike in stepperSetSpeed().
    if (const std::string why = realProblem("acceleration", stepsPerSecondSquared, true); !why.empty())
        return refuse(call, why);
    ofStepperMessage m = message(STEPPER_SET_ACCELERATION, device);
    m.real = stepsPerSecondSquared;
    return sendFeatureMessage(encodeStepperMessage(m));
}

bool ofQuorbel::stepperGroupConfig(int group, const std::vector<int>& devices) {
    const char* call = "stepperGroupConfig";
    if (const std::string why = groupProblem(group); !why.empty()) return refuse(call, why);
    if (devices.empty() || devices.size() > std::size_t(STEPPER_DEVICES_MAX))
        return refuse(call, std::to_string(devices.size()) + " motors are outside 1.." + std::to_string(STEPPER_DEVICES_MAX));
    // Each member is checked before the list is stored, because stepperGroupTo() and
    // applyStepperReply() index stepperStates with the stored numbers without checking them again.
    for (int d : devices)
        if (const std::string why = deviceProblem(d); !why.empty()) return refuse(call, why);
    if (hasDuplicate(devices)) return refuse(call, "a motor is given twice");
    ofStepperMessage m = message(STEPPER_GROUP_CONFIG, group);
    m.devices = devices;
    // The membership is remembered because a group's completion reply is applied by group number
    // alone; this list tells whose moving flags to lower.
    stepperGroups[std::size_t(group)] = devices;
    return sendFeatureMessage(encodeStepperMessage(m));
}

bool ofQuorbel::stepperGroupTo(int group, const std::vector<std::int32_t>& positions) {
    const char* call = "stepperGroupTo";
    if (const std::string why = groupProblem(group); !why.empty()) return refuse(call, why);
    const std::vector<int>& devices = stepperGroups[std::size_t(group)];
    // A group not configured here has an empty list, so the count is compared with itself and only
    // the general limits apply. A group of 3 motors given 2 positions is refused; an unknown group
    // given 2 goes on.
    const std::size_t want = devices.empty() ? positions.size() : devices.size();
    if (positions.empty() || positions.size() > std::size_t(STEPPER_DEVICES_MAX) || positions.size() != want)
        return refuse(call, std::to_string(positions.size()) + " positions given for a group of " +
                                (devices.empty() ? std::string("1..10 motors") : std::to_string(devices.size()) + " motors"));
    for (std::int32_t p : positions)
        if (const std::string why = stepsProblem("position", p); !why.empty()) return refuse(call, why);
    ofStepperMessage m = message(STEPPER_GROUP_TO, group);
    m.positions = positions;
    // Encoded ahead of the send because the size is needed first: a message too long for the board
    // must be turned down before any motor is marked as moving.
    const std::vector<unsigned char> bytes = encodeStepperMessage(m);
    if (!fitsBoardSysEx(call, bytes.size())) return false;
    for (int d : devices) stepperStates[std::size_t(d)].moving = true;
    return sendFeatureMessage(bytes);
}

bool ofQuorbel::stepperGroupStop(int group) {
    if (const std::string why = groupProblem(group); !why.empty()) return refuse("stepperGroupStop", why);
    return sendFeatureMessage(encodeStepperMessage(message(STEPPER_GROUP_STOP, group)));
}

// A number out of range gets a default state, without a warning, and so looks like a motor never
// configured. The result is a copy.
ofStepperState ofQuorbel::getStepperState(int device) const {
    if (device < 0 || device >= STEPPER_DEVICES_MAX) return ofStepperState();
    return stepperStates[std::size_t(device)];
}

// A reply that cannot be decoded is dropped before any table is touched.
void ofQuorbel::applyStepperReply(const std::vector<unsigned char>& message) {
    ofStepperMessage m;
    std::string why;
    if (!decodeStepperMessage(message, m, why)) return;
    // Handled apart and first, since m.device is a group number here: it is held against the group
    // limit and must not reach the motor table below.
    if (m.command == STEPPER_GROUP_MOVE_COMPLETE) {
        if (m.device >= STEPPER_GROUPS_MAX) return;
        for (int d : stepperGroups[std::size_t(m.device)]) stepperStates[std::size_t(d)].moving = false;
        const int group = m.device;
        ofNotifyEvent(stepperGroupCompleteEvent, group, this);
        return;
    }
    const bool ended = m.command == STEPPER_MOVE_COMPLETE;
    // requestStepperPosition() sends this same command as a question, without a value; hasValue
    // makes sure that there is a position to store.
    const bool position = m.command == STEPPER_REPORT_POSITION && m.hasValue;
    if ((!ended && !position) || m.device >= STEPPER_DEVICES_MAX) return;
    ofStepperState& state = stepperStates[std::size_t(m.device)];
    state.known = true;
    // A completion brings the position too, so both kinds of reply refresh it. A position report
    // during a move leaves the moving flag up.
    state.position = m.value;
    if (ended) state.moving = false;
    const ofStepperPosition reported{m.device, m.value};
    // The state is complete before either event, so a listener may read it with getStepperState()
    // or start the next move from here.
    ofNotifyEvent(ended ? stepperMoveCompleteEvent : stepperPositionEvent, reported, this);
}
