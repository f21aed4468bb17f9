#pragma once
// ofStepper: the configurable firmware's stepper messages (sysex
// STEPPER_DATA, firmataProtocol.h), decoded and encoded, for the board
// client, the message text and the simulated board.
//
//   config        F0 62 00 D interface pin1 pin2 [pin3 [pin4]] [enable] invert F7
//                   interface: bits 4-6 the wire count (1 = a driver with
//                   step and direction pins; 2, 3, 4 = coils), bits 1-3 the
//                   step size (0 whole, 1 half, 2 quarter), bit 0 an enable
//                   pin follows; invert: for a driver bit 0 the direction,
//                   bit 1 the step, bit 4 the enable pin (for coils bits 0-3
//                   the pins). The invert byte must always be sent: without
//                   it the firmware reads a stale byte past the message.
//                   A driver on step 6, direction 5: F0 62 00 00 10 06 05 00 F7
//   zero          F0 62 01 D F7               the position becomes 0
//   move          F0 62 02 D signed28(steps) F7
//   to            F0 62 03 D signed28(position) F7
//   enable        F0 62 04 D 0|1 F7
//   stop          F0 62 05 D F7               the board reports the position at once
//   position      F0 62 06 D F7               -> F0 62 06 D signed28 F7
//   acceleration  F0 62 08 D customfloat F7   steps/s^2, 0 = none
//   speed         F0 62 09 D customfloat F7   steps/s (500 = 05 00 00 34)
//   move ended    F0 62 0A D signed28(position) F7   from the board
//   group config  F0 62 20 G D1 D2 ... F7
//   group to      F0 62 21 G signed28 per motor F7
//   group stop    F0 62 23 G F7
//   group ended   F0 62 24 G F7                from the board
//
// Decoders take one sysex message, command byte first, without F0 and F7;
// one that cannot be used answers false with `why` (one sentence, no
// capital, no full stop). Encoders check nothing: the caller has.

#include <cstdint>
#include <string>
#include <vector>

#include <firmata-client/ofSevenBit.h>

constexpr int STEPPER_CONFIG = 0x00;
constexpr int STEPPER_ZERO = 0x01;
constexpr int STEPPER_STEP = 0x02;
constexpr int STEPPER_TO = 0x03;
constexpr int STEPPER_ENABLE = 0x04;
constexpr int STEPPER_STOP = 0x05;
constexpr int STEPPER_REPORT_POSITION = 0x06;
constexpr int STEPPER_SET_ACCELERATION = 0x08;
constexpr int STEPPER_SET_SPEED = 0x09;
constexpr int STEPPER_MOVE_COMPLETE = 0x0A;
constexpr int STEPPER_GROUP_CONFIG = 0x20;
constexpr int STEPPER_GROUP_TO = 0x21;
constexpr int STEPPER_GROUP_STOP = 0x23;
constexpr int STEPPER_GROUP_MOVE_COMPLETE = 0x24;
// The wire count of a motor behind a driver (step and direction pins).
constexpr int STEPPER_DRIVER = 1;
// Step sizes.
constexpr int STEPPER_WHOLE_STEP = 0;
constexpr int STEPPER_HALF_STEP = 1;
constexpr int STEPPER_QUARTER_STEP = 2;
// Invert bits of a driver (for coils, bit i inverts pin i + 1).
constexpr int STEPPER_INVERT_DIRECTION = 0x01;
constexpr int STEPPER_INVERT_STEP = 0x02;
constexpr int STEPPER_INVERT_ENABLE = 0x10;
constexpr int STEPPER_INVERT_MASK = 0x1F;
// Motors 0..9 and groups 0..4.
constexpr int STEPPER_DEVICES_MAX = 10;
constexpr int STEPPER_GROUPS_MAX = 5;

// A motor's configuration.
struct ofStepperConfig {
    int wires = STEPPER_DRIVER;  // 1 (driver), 2, 3 or 4
    int stepSize = STEPPER_WHOLE_STEP;
    std::vector<int> pins;  // driver: step, direction; coils: one per wire
    int enablePin = -1;     // -1: none
    int invert = 0;         // STEPPER_INVERT_... bits
};

// A position the board reported, at the end of a move or when asked.
struct ofStepperPosition {
    int device = 0;
    std::int32_t position = 0;
};

// What the board client knows of a motor.
struct ofStepperState {
    bool configured = false;  // this client sent its config
    bool known = false;       // the board has reported a position
    std::int32_t position = 0;
    bool moving = false;  // a move this client asked for has not ended yet
};

// Any stepper message, from either end.
struct ofStepperMessage {
    int command = 0;
    int device = 0;  // the motor, or the group for the group messages
    ofStepperConfig config;               // config
    std::int32_t value = 0;               // move, to, position reply, move ended
    bool hasValue = false;                // position: a reply (true) or the question
    double real = 0;                      // acceleration, speed
    bool on = false;                      // enable
    std::vector<int> devices;             // group config
    std::vector<std::int32_t> positions;  // group to
};

// Refuses a message without its device, with a byte that is no data byte,
// an unknown command, a config whose pins do not fit its interface byte
// (or without its invert byte), or values cut short.
bool decodeStepperMessage(const ofDataBytes& message, ofStepperMessage& out, std::string& why);

// The message, command byte (STEPPER_DATA) first, as decodeStepperMessage
// reads it (a position with hasValue carries the position).
ofDataBytes encodeStepperMessage(const ofStepperMessage& message);

// The pins a motor of `wires` wires has (the enable pin aside): 2 for a
// driver or 2 wires, 3, 4; 0 for another count.
int ofStepperPinCount(int wires);
