// ofQuorbel: the stepper commands, their checks, and the table of what the
// board reported of each motor.

#include <firmata-client/ofQuorbel.h>

#include <algorithm>
#include <cmath>

#include "ofQuorbelRefusal.h"

namespace {

bool deviceOk(const char* call, int device) {
    if (device >= 0 && device < STEPPER_DEVICES_MAX) return true;
    ofQuorbelRefuse(call, "motor " + std::to_string(device) + " is outside 0.." + std::to_string(STEPPER_DEVICES_MAX - 1));
    return false;
}

bool groupOk(const char* call, int group) {
    if (group >= 0 && group < STEPPER_GROUPS_MAX) return true;
    ofQuorbelRefuse(call, "group " + std::to_string(group) + " is outside 0.." + std::to_string(STEPPER_GROUPS_MAX - 1));
    return false;
}

bool stepsOk(const char* call, const char* what, std::int64_t value) {
    if (value >= -OF_SIGNED28_MAX && value <= OF_SIGNED28_MAX) return true;
    ofQuorbelRefuse(call, std::string(what) + " " + std::to_string(value) + " is beyond the +-" +
                              std::to_string(OF_SIGNED28_MAX) + " the message carries");
    return false;
}

ofStepperMessage message(int command, int device) {
    ofStepperMessage m;
    m.command = command;
    m.device = device;
    return m;
}

}  // namespace

bool ofQuorbel::stepperConfig(int device, const ofStepperConfig& config) {
    const char* call = "stepperConfig";
    if (!deviceOk(call, device)) return false;
    const int pins = ofStepperPinCount(config.wires);
    if (pins == 0) {
        ofQuorbelRefuse(call, "wires " + std::to_string(config.wires) + " is neither 1 (a driver) nor 2, 3 or 4");
        return false;
    }
    if (int(config.pins.size()) != pins) {
        ofQuorbelRefuse(call, std::to_string(config.pins.size()) + " pins given where " +
                                  (config.wires == STEPPER_DRIVER ? std::string("a driver") : std::to_string(config.wires) + " wires") +
                                  " takes " + std::to_string(pins));
        return false;
    }
    if (config.stepSize < STEPPER_WHOLE_STEP || config.stepSize > STEPPER_QUARTER_STEP) {
        ofQuorbelRefuse(call, "step size " + std::to_string(config.stepSize) + " is outside 0 (whole) .. 2 (quarter)");
        return false;
    }
    if (config.invert < 0 || config.invert > STEPPER_INVERT_MASK) {
        ofQuorbelRefuse(call, "invert bits " + std::to_string(config.invert) + " are outside 0.." +
                                  std::to_string(STEPPER_INVERT_MASK));
        return false;
    }
    for (int pin : config.pins)
        if (!pinTakes(call, pin, MODE_STEPPER)) return false;
    if (config.enablePin != -1 && !pinTakes(call, config.enablePin, MODE_STEPPER, MODE_OUTPUT)) return false;
    std::vector<int> all = config.pins;
    if (config.enablePin != -1) all.push_back(config.enablePin);
    std::sort(all.begin(), all.end());
    if (std::adjacent_find(all.begin(), all.end()) != all.end()) {
        ofQuorbelRefuse(call, "a pin is given twice");
        return false;
    }
    ofStepperMessage m = message(STEPPER_CONFIG, device);
    m.config = config;
    sendFeatureMessage(encodeStepperMessage(m));
    for (int pin : config.pins) {
        pinModes[pin] = MODE_STEPPER;
        pinReporting[pin] = REPORT_OFF;
    }
    stepperStates[device] = ofStepperState();
    stepperStates[device].configured = true;
    return true;
}

bool ofQuorbel::stepperZero(int device) {
    if (!deviceOk("stepperZero", device)) return false;
    sendFeatureMessage(encodeStepperMessage(message(STEPPER_ZERO, device)));
    return true;
}

bool ofQuorbel::stepperMove(int device, std::int32_t steps) {
    if (!deviceOk("stepperMove", device) || !stepsOk("stepperMove", "steps", steps)) return false;
    ofStepperMessage m = message(STEPPER_STEP, device);
    m.value = steps;
    sendFeatureMessage(encodeStepperMessage(m));
    stepperStates[device].moving = true;
    return true;
}

bool ofQuorbel::stepperTo(int device, std::int32_t position) {
    if (!deviceOk("stepperTo", device) || !stepsOk("stepperTo", "position", position)) return false;
    ofStepperMessage m = message(STEPPER_TO, device);
    m.value = position;
    sendFeatureMessage(encodeStepperMessage(m));
    stepperStates[device].moving = true;
    return true;
}

bool ofQuorbel::stepperEnable(int device, bool on) {
    if (!deviceOk("stepperEnable", device)) return false;
    ofStepperMessage m = message(STEPPER_ENABLE, device);
    m.on = on;
    sendFeatureMessage(encodeStepperMessage(m));
    return true;
}

bool ofQuorbel::stepperStop(int device) {
    if (!deviceOk("stepperStop", device)) return false;
    sendFeatureMessage(encodeStepperMessage(message(STEPPER_STOP, device)));
    return true;
}

bool ofQuorbel::requestStepperPosition(int device) {
    if (!deviceOk("requestStepperPosition", device)) return false;
    sendFeatureMessage(encodeStepperMessage(message(STEPPER_REPORT_POSITION, device)));
    return true;
}

namespace {

// A speed (above 0) or an acceleration (0 or above) the firmware's float
// carries.
bool realOk(const char* call, const char* what, double value, bool zeroOk) {
    if (!std::isfinite(value) || value < 0 || (!zeroOk && value == 0)) {
        ofQuorbelRefuse(call, std::string(what) + " " + std::to_string(value) + (zeroOk ? " is below 0" : " is not above 0"));
        return false;
    }
    ofDataBytes probe;
    if (ofAppendCustomFloat(probe, value)) return true;
    ofQuorbelRefuse(call, std::string(what) + " " + std::to_string(value) + " is beyond what the firmware's float carries");
    return false;
}

}  // namespace

bool ofQuorbel::stepperSetSpeed(int device, double stepsPerSecond) {
    if (!deviceOk("stepperSetSpeed", device) || !realOk("stepperSetSpeed", "speed", stepsPerSecond, false)) return false;
    ofStepperMessage m = message(STEPPER_SET_SPEED, device);
    m.real = stepsPerSecond;
    sendFeatureMessage(encodeStepperMessage(m));
    return true;
}

bool ofQuorbel::stepperSetAcceleration(int device, double stepsPerSecondSquared) {
    if (!deviceOk("stepperSetAcceleration", device) ||
        !realOk("stepperSetAcceleration", "acceleration", stepsPerSecondSquared, true))
        return false;
    ofStepperMessage m = message(STEPPER_SET_ACCELERATION, device);
    m.real = stepsPerSecondSquared;
    sendFeatureMessage(encodeStepperMessage(m));
    return true;
}

bool ofQuorbel::stepperGroupConfig(int group, const std::vector<int>& devices) {
    const char* call = "stepperGroupConfig";
    if (!groupOk(call, group)) return false;
    if (devices.empty() || devices.size() > std::size_t(STEPPER_DEVICES_MAX)) {
        ofQuorbelRefuse(call, std::to_string(devices.size()) + " motors are outside 1.." + std::to_string(STEPPER_DEVICES_MAX));
        return false;
    }
    for (int d : devices)
        if (!deviceOk(call, d)) return false;
    std::vector<int> sorted = devices;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
        ofQuorbelRefuse(call, "a motor is given twice");
        return false;
    }
    ofStepperMessage m = message(STEPPER_GROUP_CONFIG, group);
    m.devices = devices;
    sendFeatureMessage(encodeStepperMessage(m));
    stepperGroups[group] = devices;
    return true;
}

bool ofQuorbel::stepperGroupTo(int group, const std::vector<std::int32_t>& positions) {
    const char* call = "stepperGroupTo";
    if (!groupOk(call, group)) return false;
    const std::vector<int>& devices = stepperGroups[group];
    const std::size_t want = devices.empty() ? positions.size() : devices.size();
    if (positions.empty() || positions.size() > std::size_t(STEPPER_DEVICES_MAX) || positions.size() != want) {
        ofQuorbelRefuse(call, std::to_string(positions.size()) + " positions given for a group of " +
                                  (devices.empty() ? std::string("1..10 motors") : std::to_string(devices.size()) + " motors"));
        return false;
    }
    for (std::int32_t p : positions)
        if (!stepsOk(call, "position", p)) return false;
    ofStepperMessage m = message(STEPPER_GROUP_TO, group);
    m.positions = positions;
    const std::vector<unsigned char> bytes = encodeStepperMessage(m);
    if (!fitsBoardSysEx(call, bytes.size())) return false;
    sendFeatureMessage(bytes);
    for (int d : devices) stepperStates[std::size_t(d)].moving = true;
    return true;
}

bool ofQuorbel::stepperGroupStop(int group) {
    if (!groupOk("stepperGroupStop", group)) return false;
    sendFeatureMessage(encodeStepperMessage(message(STEPPER_GROUP_STOP, group)));
    return true;
}

ofStepperState ofQuorbel::getStepperState(int device) const {
    if (device < 0 || device >= STEPPER_DEVICES_MAX) return ofStepperState();
    return stepperStates[std::size_t(device)];
}

void ofQuorbel::applyStepperReply(const std::vector<unsigned char>& message) {
    ofStepperMessage m;
    std::string why;
    if (!decodeStepperMessage(message, m, why)) return;
    if (m.command == STEPPER_GROUP_MOVE_COMPLETE) {
        if (m.device >= STEPPER_GROUPS_MAX) return;
        for (int d : stepperGroups[std::size_t(m.device)]) stepperStates[std::size_t(d)].moving = false;
        const int group = m.device;
        ofNotifyEvent(stepperGroupCompleteEvent, group, this);
        return;
    }
    const bool ended = m.command == STEPPER_MOVE_COMPLETE;
    if ((!ended && !(m.command == STEPPER_REPORT_POSITION && m.hasValue)) || m.device >= STEPPER_DEVICES_MAX) return;
    ofStepperState& state = stepperStates[std::size_t(m.device)];
    state.known = true;
    state.position = m.value;
    if (ended) state.moving = false;
    const ofStepperPosition position{m.device, m.value};
    ofNotifyEvent(ended ? stepperMoveCompleteEvent : stepperPositionEvent, position, this);
}
