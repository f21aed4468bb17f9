#pragma once
// Encoders: the configurable firmware's quadrature encoder feature (sysex
// 0x61), up to 5 encoders, turned by a script step (SensorStep.h).
//
//   attach     F0 61 00 E A B F7: the pins take ENCODER mode (both must list
//              it) and the board answers at once with the position. An
//              encoder number already attached is dropped without a reply
//              (the board keeps its encoders: a reset does not detach them,
//              only a power-up does).
//   position   F0 61 (E | sign<<6) magnitude in 4 groups F7 (-15 on encoder
//              0 is F0 61 40 0F 00 00 00 F7); ask one 01 E, ask all 02 (every
//              attached encoder, five bytes each, in one message).
//   reset 03 E (position 0, no reply), detach 05 E (its interrupts stay
//   attached on the board: the line says so).
//   automatic reports 04 V: 0 off, 1 every sampling interval, 2 (how the
//   board starts) only the encoders whose position changed since the last
//   one; each report packs its encoders into one message.
// Turning the encoder wired to A then B counts up on an encoder attached to
// A and B, down on one attached to B and A; nothing counts where none is
// attached. Anything else, an encoder beyond 4 or a message cut short is
// ignored with its reason.

#include <array>
#include <string>
#include <vector>

#include <firmata-client/ofEncoder.h>

#include "BoardPins.h"

class Encoders {
public:
    static constexpr int kEncoders = ENCODERS_MAX;

    BoardOutcome message(const std::vector<uint8_t>& d, BoardPins& pins);
    // The script's turn of the encoder on pins a and b; the line to print.
    std::string turn(int a, int b, long steps);
    // The automatic report due by now (every samplingMs).
    void tick(BoardClock::time_point now, int samplingMs, std::vector<BoardOutcome>& out);
    BoardClock::time_point nextDue(int samplingMs) const;
    // A power-up: nothing attached, reports on change.
    void powerUp(BoardClock::time_point now);

private:
    struct Encoder {
        bool attached = false;
        int pinA = 0, pinB = 0;
        long position = 0;
        long reported = 0;  // at the last automatic report
    };
    static void appendPosition(std::vector<uint8_t>& out, int number, long position);
    std::vector<uint8_t> report(const std::vector<int>& numbers) const;

    std::array<Encoder, kEncoders> encoders_{};
    int autoReports_ = 2;
    BoardClock::time_point lastReport_{};
};
