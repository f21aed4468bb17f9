/*
 * Simulates stepper motors driven by the host's stepper sysex messages, in real time but without
 * stepping anything between calls. A move is stored as a start, a target and a duration, and where
 * the motor stands is computed from the clock whenever it is asked for. message() decodes one
 * message, changes the motors or groups, and returns the console text with any reply bytes. tick()
 * ends the moves whose time has come and reports them, and nextDue() says when that next happens.
 * Both rely on motors_ and groups_, where a motor moving as part of a group carries the group's
 * number so that only the group reports its end.
 */
#include "Steppers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <firmata-client/firmataProtocol.h>
#include <firmata-client/ofStepper.h>
#include <firmata-client/ofSevenBit.h>

namespace {

// The interface byte.
constexpr int kWiresShift = 4;
// For example 0x43 is four wires (0x43 >> 4), step size 1 (half) from bits 1 to 3, and an enable
// pin from bit 0.
constexpr int kWiresMask = 0x07;
constexpr int kStepSizeShift = 1;
constexpr int kStepSizeMask = 0x07;
constexpr int kHasEnable = 0x01;
// The invert byte, for a driver.

// The integration step of a move with acceleration, and its longest run.
constexpr double kStepSeconds = 1e-4;
// Bounds the integration at 20000000 x 1e-4 s = 2000 s of motion, so a move that cannot arrive,
// such as one with acceleration but a top speed of 0, still gets a finite duration.
constexpr long kMaxIterations = 20000000;

// The reply is empty, so the host hears nothing of a refused message. Callers return this before
// they change any motor, group or pin, so a refusal leaves the state as it was.
BoardOutcome ignored(const std::string& what, const std::string& why) { return {what + " ignored: " + why, {}}; }

std::string decimal(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

std::string hexByte(int b) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", b);
    return text;
}

// One integration step of a move with acceleration `a` towards `target`;
// true when it stands on the target.
bool advance(double& x, double& v, double target, double vmax, double a, double dt) {
    // Taken before the step: the arrival test below uses this direction to notice that the step
    // reached or crossed the target.
    const double d = target - x;
    const double dir = d >= 0 ? 1.0 : -1.0;
    const bool towards = v * dir > 0;
    // v * v / (2 * a) is the distance needed to stop: 100 steps at 100 steps/s with a = 50. A
    // motor running away from the target takes the other branch, which slows it to zero and then
    // turns it round.
    if (towards && v * v / (2 * a) >= std::fabs(d)) {
        v -= dir * a * dt;  // braking to stop on the target
    } else {
        v += dir * a * dt;
        // A move that begins faster than vmax, after the host lowered the speed, drops to vmax at
        // once rather than braking down to it.
        if (std::fabs(v) > vmax) v = v > 0 ? vmax : -vmax;
    }
    x += v * dt;
    // On the target or past it slowly enough to stop within a step.
    if ((target - x) * dir <= 0 && std::fabs(v) <= std::sqrt(2 * a) + a * dt) {
        // sqrt(2a) is the speed that can be shed within one step of travel; for a = 200 the limit
        // is 20.02 steps/s. A faster crossing is not snapped: the motor overshoots, the direction
        // flips on the next call and it comes back.
        x = target;
        v = 0;
        return true;
    }
    return false;
}
}  // namespace

// Drops moves, kept speeds and groups silently: no completion message follows for a move cut off
// here.
void Steppers::reset() {
    motors_ = {};
    groups_ = {};
}

// The position takes five bytes, the same form in which the host sends its step counts.
std::vector<uint8_t> Steppers::positionMessage(int subcommand, int motor, long position) {
    std::vector<uint8_t> out{uint8_t(START_SYSEX), uint8_t(STEPPER_DATA), uint8_t(subcommand), uint8_t(motor)};
    ofAppendSigned28(out, int32_t(position));
    out.push_back(uint8_t(END_SYSEX));
    return out;
}

// Gives position and speed `t` seconds into a move, the position still fractional. Without
// acceleration it is a straight line: from 100 to 40 at 20 steps/s, t = 2 gives position 60 and
// speed -20.
void Steppers::follow(const Motion& m, double t, double& position, double& speed) {
    const double dir = m.target >= m.from ? 1.0 : -1.0;
    if (m.accel <= 0) {
        const double dist = std::fabs(m.target - m.from);
        const double done = std::min(m.maxSpeed * t, dist);
        position = m.from + dir * done;
        speed = done < dist ? dir * m.maxSpeed : 0;
        return;
    }
    double x = m.from, v = m.speed0;
    // The move is integrated again from its beginning on each call, with the same step as
    // duration(), so both agree on when it arrives. The cost grows with the time already run.
    const long n = std::min(long(t / kStepSeconds), kMaxIterations);
    for (long i = 0; i < n; ++i)
        if (advance(x, v, double(m.target), m.maxSpeed, m.accel, kStepSeconds)) break;
    position = x;
    speed = v;
}

double Steppers::duration(const Motion& m) {
    // A speed of 0 gives a duration of 0 instead of a division by zero. Group moves need this: a
    // member already on its target is started with speed 0.
    if (m.accel <= 0) return m.maxSpeed > 0 ? std::fabs(m.target - m.from) / m.maxSpeed : 0;
    double x = m.from, v = m.speed0;
    for (long i = 1; i <= kMaxIterations; ++i)
        if (advance(x, v, double(m.target), m.maxSpeed, m.accel, kStepSeconds)) return double(i) * kStepSeconds;
    return double(kMaxIterations) * kStepSeconds;
}

// For a resting motor the speed is 0 even if a stop left one in motor.speed; start() picks that
// one up itself.
void Steppers::sample(const Motor& motor, BoardClock::time_point now, double& position, double& speed) const {
    if (!motor.moving) {
        position = motor.position;
        speed = 0;
        return;
    }
    const double t = std::chrono::duration<double>(now - motor.moving->start).count();
    // Past its duration the motor stands on the target even if tick() has not yet settled the
    // move.
    if (t >= motor.moving->duration) {
        position = double(motor.moving->target);
        speed = 0;
        return;
    }
    follow(*motor.moving, t, position, speed);
    // The steps made so far, whole.
    position = motor.moving->from + std::trunc(position - motor.moving->from);
}

void Steppers::start(Motor& motor, long target, BoardClock::time_point now, double maxSpeed, double accel) {
    double position = 0, speed = 0;
    // Must come before motor.moving is overwritten, since the current position exists only in the
    // old move.
    sample(motor, now, position, speed);
    if (!motor.moving) speed = motor.speed;  // kept from a stop
    Motion m;
    m.start = now;
    m.from = position;
    // Only an accelerated move can carry speed over; one at constant speed begins at its full
    // speed.
    m.speed0 = accel > 0 ? speed : 0;
    m.target = target;
    m.maxSpeed = maxSpeed;
    m.accel = accel;
    m.duration = duration(m);
    motor.moving = m;
    motor.speed = 0;
}

// Freezes the motor at its last whole step and keeps its speed for the next accelerated move. A
// second stop samples a resting motor and so clears that speed. No completion is reported, as
// tick() then finds no move.
void Steppers::halt(Motor& motor, BoardClock::time_point now) {
    double position = 0, speed = 0;
    sample(motor, now, position, speed);
    motor.moving.reset();
    motor.position = position;
    motor.speed = speed;
    motor.group = -1;
}

// Relies on message() for a motor number within range and at least three bytes. The new Motor is
// built aside and stored only once everything has been checked, so a refused configuration keeps
// the old one.
BoardOutcome Steppers::configure(const std::vector<uint8_t>& d, const std::vector<uint8_t>& buffer, BoardPins& pins) {
    const int number = d[2];
    std::string what = "stepper " + std::to_string(number) + " config";
    if (d.size() < 4) return ignored(what, "no interface byte");
    const int interface = d[3];
    const int wires = (interface >> kWiresShift) & kWiresMask;
    const int stepSize = (interface >> kStepSizeShift) & kStepSizeMask;
    const bool hasEnable = interface & kHasEnable;
    if (wires < 1 || wires > 4) return ignored(what, "wire count " + std::to_string(wires));
    const size_t pinCount = wires == STEPPER_DRIVER ? 2 : size_t(wires);
    // Index of the invert byte, after the pins and the optional enable pin: with four wires and an
    // enable pin, 4 + 4 + 1 = 9. A message of exactly that length is accepted with its invert byte
    // absent.
    const size_t invertAt = 4 + pinCount + (hasEnable ? 1 : 0);
    if (d.size() < invertAt) return ignored(what, "cut short before its pins");
    Motor motor;
    motor.configured = true;
    motor.wires = wires;
    for (size_t i = 0; i < pinCount; ++i) motor.pins.push_back(d[4 + i]);
    if (hasEnable) motor.enablePin = d[4 + pinCount];
    std::vector<int> all = motor.pins;
    if (hasEnable) all.push_back(motor.enablePin);
    for (int pin : all)
        if (!pins.supports(pin, MODE_STEPPER)) return ignored(what, "pin " + std::to_string(pin) + " has no STEPPER mode");
    std::string notes;
    if (d.size() > invertAt) {
        motor.invert = d[invertAt];
    } else {
        // The firmware reads the byte where it belongs all the same.
        motor.invert = invertAt < buffer.size() ? buffer[invertAt] : 0;
        notes += ", no invert byte: read " + hexByte(motor.invert) + " left in the firmware's buffer";
    }
    // Set for a driver whose step pin is inverted; the first reported move that makes pulses then
    // counts one more, and tick() clears the flag.
    motor.countExtraPulse = wires == STEPPER_DRIVER && (motor.invert & STEPPER_INVERT_STEP);
    // A separate pass after the mode checks, so that no pin is taken when a later one is refused.
    for (int pin : all) pins.takePin(pin, MODE_STEPPER);
    motors_[size_t(number)] = motor;
    if (wires == STEPPER_DRIVER) {
        what += ": driver, step pin " + std::to_string(motor.pins[0]) + ", direction pin " + std::to_string(motor.pins[1]);
    } else {
        what += ": " + std::to_string(wires) + " wires on pins";
        for (int pin : motor.pins) what += " " + std::to_string(pin);
    }
    static const char* const sizes[] = {"whole", "half", "quarter"};
    what += std::string(", ") + (stepSize < 3 ? sizes[stepSize] : "unknown") + " steps";
    if (hasEnable) what += ", enable pin " + std::to_string(motor.enablePin);
    what += ", invert " + hexByte(motor.invert) + notes;
    if (motor.countExtraPulse) what += " (the step pin inverted)";
    return {what, {}};
}

BoardOutcome Steppers::message(const std::vector<uint8_t>& d, const std::vector<uint8_t>& buffer,
                               BoardClock::time_point now, BoardPins& pins) {
    if (d.size() < 3) return ignored("stepper", "no subcommand and motor");
    const int sub = d[1];
    // Group subcommands are the upper range, and for them d[2] is a group number, so this must
    // precede the motor check.
    if (sub >= STEPPER_GROUP_CONFIG) return groupMessage(d, now);
    const int number = d[2];
    std::string what = "stepper " + std::to_string(number);
    if (number >= kMotors) return ignored(what, "motors are 0..9");
    if (sub == STEPPER_CONFIG) return configure(d, buffer, pins);
    Motor& motor = motors_[size_t(number)];
    if (!motor.configured) return ignored(what, "not configured");
    double position = 0, speed = 0;
    switch (sub) {
    case STEPPER_ZERO:
        // Zeroing in mid-move abandons the move without a completion message and also discards any
        // speed kept from a stop.
        motor.moving.reset();
        motor.position = 0;
        motor.speed = 0;
        motor.group = -1;
        return {what + " zero", {}};
    case STEPPER_STEP:
    case STEPPER_TO: {
        if (d.size() < 8) return ignored(what + (sub == STEPPER_STEP ? " move" : " to"), "needs five bytes of steps");
        const long value = ofReadSigned28(d, 3);
        sample(motor, now, position, speed);
        // A relative move counts from the present position, not from the old target: at 50 on the
        // way to 100, a move of 20 ends at 70.
        const long target = sub == STEPPER_STEP ? long(position) + value : value;
        start(motor, target, now, motor.maxSpeed, motor.accel);
        // The motor now moves on its own, so tick() reports its end itself.
        motor.group = -1;
        char text[160];
        std::snprintf(text, sizeof text, " %s %ld (from %ld to %ld, ends in %.3f s)", sub == STEPPER_STEP ? "move" : "to", value,
                      long(position), target, motor.moving->duration);
        return {what + text, {}};
    }
    case STEPPER_ENABLE: {
        if (d.size() < 4) return ignored(what + " enable", "no value");
        const bool on = d[3] != 0;
        // Enabling changes only the text; moves run whether or not the motor is enabled.
        if (motor.enablePin < 0) return {what + (on ? " enable" : " disable") + " (no enable pin: nothing to drive)", {}};
        return {what + (on ? " enable" : " disable") + " (pin " + std::to_string(motor.enablePin) + ")", {}};
    }
    case STEPPER_STOP:
        halt(motor, now);
        return {what + " stop at " + std::to_string(long(motor.position)) + " (its speed kept)",
                positionMessage(STEPPER_REPORT_POSITION, number, long(motor.position))};
    case STEPPER_REPORT_POSITION:
        sample(motor, now, position, speed);
        return {what + " position " + std::to_string(long(position)), positionMessage(STEPPER_REPORT_POSITION, number, long(position))};
    case STEPPER_SET_ACCELERATION:
    case STEPPER_SET_SPEED: {
        if (d.size() < 7) return ignored(what + (sub == STEPPER_SET_SPEED ? " speed" : " acceleration"), "needs four bytes");
        const double value = std::fabs(ofReadCustomFloat(d, 3));
        if (sub == STEPPER_SET_SPEED) motor.maxSpeed = value;
        else motor.accel = value;
        // A move under way goes on with the new value from here.
        if (motor.moving && motor.group < 0) start(motor, motor.moving->target, now, motor.maxSpeed, motor.accel);
        return {what + (sub == STEPPER_SET_SPEED ? " speed " + decimal(value) + " steps/s" : " acceleration " + decimal(value) + " steps/s^2"), {}};
    }
    default: return ignored(what + " " + hexByte(sub), "unknown subcommand");
    }
}

BoardOutcome Steppers::groupMessage(const std::vector<uint8_t>& d, BoardClock::time_point now) {
    const int sub = d[1];
    const int g = d[2];
    std::string what = "stepper group " + std::to_string(g);
    if (g >= kGroups) return ignored(what, "groups are 0..4");
    if (sub == STEPPER_GROUP_CONFIG) {
        Group group;
        for (size_t i = 3; i < d.size(); ++i) {
            // The range test has to come first, as it guards the index. One bad motor refuses the
            // whole list and the earlier group stays.
            if (d[i] >= kMotors || !motors_[d[i]].configured)
                return ignored(what + " config", "motor " + std::to_string(d[i]) + " not configured");
            group.motors.push_back(d[i]);
        }
        if (group.motors.empty()) return ignored(what + " config", "no motors");
        groups_[size_t(g)] = group;
        for (int m : group.motors) what += (m == group.motors.front() ? " config: motors " : ", ") + std::to_string(m);
        return {what, {}};
    }
    if (!groups_[size_t(g)]) return ignored(what, "not configured");
    Group& group = *groups_[size_t(g)];
    if (sub == STEPPER_GROUP_STOP) {
        for (int m : group.motors) halt(motors_[size_t(m)], now);
        group.moving = false;
        return {what + " stop", {}};
    }
    if (sub != STEPPER_GROUP_TO) return ignored(what + " " + hexByte(sub), "unknown subcommand");
    // Motor i has its five bytes at 3 + 5 * i, so three motors need 18 bytes.
    if (d.size() < 3 + 5 * group.motors.size()) return ignored(what + " to", "needs five bytes per motor");
    // The time the slowest takes at its own speed; each goes at the speed
    // that makes it arrive then.
    std::vector<long> targets;
    double longest = 0;
    for (size_t i = 0; i < group.motors.size(); ++i) {
        Motor& motor = motors_[size_t(group.motors[i])];
        double position = 0, speed = 0;
        sample(motor, now, position, speed);
        targets.push_back(ofReadSigned28(d, 3 + 5 * i));
        // A motor with no speed set is left out, which avoids dividing by zero.
        if (motor.maxSpeed > 0) longest = std::max(longest, std::fabs(targets.back() - position) / motor.maxSpeed);
    }
    what += " to";
    for (size_t i = 0; i < group.motors.size(); ++i) {
        Motor& motor = motors_[size_t(group.motors[i])];
        double position = 0, speed = 0;
        sample(motor, now, position, speed);
        const double distance = std::fabs(targets[i] - position);
        // Example: 100 steps at 50 steps/s take 2 s, so a partner with 30 steps to go runs at 15
        // steps/s whatever its own speed. Acceleration is passed as 0, since the equal arrival
        // holds only at constant speeds. If longest is 0 the fallback speed avoids 0 / 0.
        start(motor, targets[i], now, longest > 0 ? distance / longest : motor.maxSpeed, 0);
        motor.group = g;
        what += " " + std::to_string(targets[i]);
    }
    group.moving = true;
    group.end = now + std::chrono::duration_cast<BoardClock::duration>(std::chrono::duration<double>(longest));
    char text[64];
    std::snprintf(text, sizeof text, " (ends in %.3f s)", longest);
    return {what + text, {}};
}

// Appends one outcome for each finished single move and each finished group move; motors are
// settled first, then groups.
void Steppers::tick(BoardClock::time_point now, std::vector<BoardOutcome>& out) {
    for (int n = 0; n < kMotors; ++n) {
        Motor& motor = motors_[size_t(n)];
        if (!motor.moving) continue;
        // Converted to clock ticks exactly as in nextDue(), so that waking at the time given there
        // finds the move due.
        const auto end = motor.moving->start +
                         std::chrono::duration_cast<BoardClock::duration>(std::chrono::duration<double>(motor.moving->duration));
        if (now < end) continue;
        // Copied out because the move is reset before the report is built.
        const long from = long(motor.moving->from);
        const long target = motor.moving->target;
        const bool inGroup = motor.group >= 0;
        motor.position = double(target);
        motor.speed = 0;
        motor.moving.reset();
        motor.group = -1;
        // The group's own message, sent below, stands for its members.
        if (inGroup) continue;
        std::string line = "stepper " + std::to_string(n) + " move done at " + std::to_string(target);
        if (motor.wires == STEPPER_DRIVER) {
            // One pulse per step in either direction: from 10 to -5 is 15 pulses, or 16 the first
            // time with an inverted step pin.
            long pulses = std::labs(target - from);
            if (motor.countExtraPulse && pulses > 0) {
                ++pulses;
                motor.countExtraPulse = false;
                line += " (" + std::to_string(pulses) + " pulses on step pin " + std::to_string(motor.pins[0]) +
                        ": one more, from the inverted step pin)";
            } else {
                line += " (" + std::to_string(pulses) + " pulses on step pin " + std::to_string(motor.pins[0]) + ")";
            }
        }
        out.push_back({line, positionMessage(STEPPER_MOVE_COMPLETE, n, target)});
    }
    for (int g = 0; g < kGroups; ++g) {
        if (!groups_[size_t(g)] || !groups_[size_t(g)]->moving || now < groups_[size_t(g)]->end) continue;
        groups_[size_t(g)]->moving = false;
        for (int m : groups_[size_t(g)]->motors) {
            Motor& motor = motors_[size_t(m)];
            // Members settled above are skipped. Rounding in distance / speed can put a member's
            // own end just after the group's, and it is then set on its target here, before the
            // group is reported done.
            if (!motor.moving) continue;
            motor.position = double(motor.moving->target);
            motor.moving.reset();
            motor.group = -1;
        }
        out.push_back({"stepper group " + std::to_string(g) + " move done",
                       {uint8_t(START_SYSEX), uint8_t(STEPPER_DATA), uint8_t(STEPPER_GROUP_MOVE_COMPLETE), uint8_t(g),
                        uint8_t(END_SYSEX)}});
    }
}

// Returns time_point::max() when nothing is moving, which the caller has to take as no deadline.
// Members of a group move are passed over because the group's end covers them.
BoardClock::time_point Steppers::nextDue() const {
    auto next = BoardClock::time_point::max();
    for (const Motor& motor : motors_)
        if (motor.moving && motor.group < 0)
            next = std::min(next, motor.moving->start + std::chrono::duration_cast<BoardClock::duration>(
                                                            std::chrono::duration<double>(motor.moving->duration)));
    for (const auto& group : groups_)
        if (group && group->moving) next = std::min(next, group->end);
    return next;
}
