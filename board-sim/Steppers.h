#pragma once
// Steppers: the configurable firmware's stepper feature (sysex 0x62), up to
// 10 motors and groups of them, moving in simulated time.
//
//   config   F0 62 00 D interface pin1 pin2 [pin3 [pin4]] [enable] invert F7:
//            interface bits 4-6 the wire count (1 a driver with step and
//            direction pins, 2..4 coils), bits 1-3 the step size (0 whole, 1
//            half, 2 quarter), bit 0 an enable pin follows; the pins take
//            STEPPER mode. The invert byte (driver: bit 0 direction, bit 1
//            step, bit 4 enable) is read where it belongs even when the
//            message ends before it: the firmware then takes the byte an
//            earlier, longer message left in its buffer, and the line says
//            so. A step pin inverted so counts one pulse more on the first
//            move after it is configured (201 for 200).
//   zero 01 D, move 02 D signed28(steps), to 03 D signed28(position),
//   enable 04 D 0|1, stop 05 D (answers the position at once, as 06 does),
//   position 06 D -> F0 62 06 D signed28 F7, acceleration 08 D float
//   (steps/s^2, 0 none), speed 09 D float (steps/s; 1 until set).
//   When a move ends: F0 62 0A D signed28(position) F7, at the time its
//   speed and acceleration take: 200 steps at 500/s without acceleration
//   end 0.4 s after the move. With an acceleration the motor speeds up to
//   its speed and slows down to stop on the target; a stop halts it where
//   it is but keeps its speed, so the next move starts at that speed.
//   groups: 20 G D1 D2 ... makes group G (0..4) of configured motors; 21 G
//   signed28 per motor moves them to those positions together, each at the
//   speed that makes them arrive at once (the slowest at its own speed, no
//   acceleration), ending with F0 62 24 G F7 (and no end per motor); 23 G
//   stops them all.
// Anything else, a motor number beyond 9, a motor not configured, a pin
// without STEPPER or a message cut short is ignored with its reason.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <firmata-client/ofStepper.h>

#include "BoardPins.h"

class Steppers {
public:
    static constexpr int kMotors = STEPPER_DEVICES_MAX;
    static constexpr int kGroups = STEPPER_GROUPS_MAX;

    BoardOutcome message(const std::vector<uint8_t>& d, const std::vector<uint8_t>& buffer, BoardClock::time_point now,
                         BoardPins& pins);
    // The ends of moves due by now.
    void tick(BoardClock::time_point now, std::vector<BoardOutcome>& out);
    BoardClock::time_point nextDue() const;
    // A reset: no motors, no groups.
    void reset();

private:
    struct Motion {
        BoardClock::time_point start{};
        double from = 0;      // the position at the start
        double speed0 = 0;    // signed steps/s at the start
        long target = 0;
        double maxSpeed = 1;  // steps/s
        double accel = 0;     // steps/s^2, 0: none
        double duration = 0;  // s, until it stands on the target
    };
    struct Motor {
        bool configured = false;
        int wires = 0;
        std::vector<int> pins;
        int enablePin = -1;
        int invert = 0;
        bool countExtraPulse = false;  // an inverted step pin, not yet moved
        double maxSpeed = 1;
        double accel = 0;
        double position = 0;   // where it stands when not moving
        double speed = 0;      // signed steps/s kept after a stop
        std::optional<Motion> moving;
        int group = -1;        // moving as part of this group
    };
    struct Group {
        std::vector<int> motors;
        bool moving = false;
        BoardClock::time_point end{};
    };

    BoardOutcome configure(const std::vector<uint8_t>& d, const std::vector<uint8_t>& buffer, BoardPins& pins);
    BoardOutcome groupMessage(const std::vector<uint8_t>& d, BoardClock::time_point now);
    // Position and signed speed of a motion `t` seconds after its start.
    static void follow(const Motion& m, double t, double& position, double& speed);
    static double duration(const Motion& m);
    // Where the motor stands now, and its speed.
    void sample(const Motor& motor, BoardClock::time_point now, double& position, double& speed) const;
    // Starts a move of motor to target from where it is now.
    void start(Motor& motor, long target, BoardClock::time_point now, double maxSpeed, double accel);
    // Halts motor where it is now, keeping its speed.
    void halt(Motor& motor, BoardClock::time_point now);
    static std::vector<uint8_t> positionMessage(int subcommand, int motor, long position);

    std::array<Motor, kMotors> motors_{};
    std::array<std::optional<Group>, kGroups> groups_{};
};
