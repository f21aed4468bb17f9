#pragma once
// ofEncoder: the configurable firmware's quadrature encoder messages (sysex
// ENCODER_DATA, firmataProtocol.h), decoded and encoded, for the board
// client, the message text and the simulated board.
//
// From the host:
//   attach       F0 61 00 E A B F7   encoder E on pins A and B (they take
//                                    ENCODER mode); the board answers with
//                                    the position, but not for an E already
//                                    attached: ask it (01 E) after attaching
//   ask one      F0 61 01 E F7
//   ask all      F0 61 02 F7
//   reset        F0 61 03 E F7       the position becomes 0
//   auto report  F0 61 04 V F7       0 off, 1 every sampling interval, 2 only
//                                    on a change (how the board starts)
//   detach       F0 61 05 E F7       the board keeps the pins' interrupts
// From the board, positions, five bytes each, any number in one message:
//   F0 61 (E | sign << 6) magnitude(4 groups) ... F7; -15 on encoder 0 is
//   F0 61 40 0F 00 00 00 F7.
//
// The first bytes of the two directions overlap (00 is an attach and the
// positive position of encoder 0): each direction has its decoder. They
// take one sysex message, command byte first, without F0 and F7; one that
// cannot be used answers false with `why` (one sentence, no capital, no
// full stop). Encoders check nothing: the caller has.

#include <cstdint>
#include <string>
#include <vector>

#include <firmata-client/ofSevenBit.h>

constexpr int ENCODER_ATTACH = 0x00;
constexpr int ENCODER_REPORT_POSITION = 0x01;
constexpr int ENCODER_REPORT_POSITIONS = 0x02;
constexpr int ENCODER_RESET_POSITION = 0x03;
constexpr int ENCODER_REPORT_AUTO = 0x04;
constexpr int ENCODER_DETACH = 0x05;
// Automatic reports.
constexpr int ENCODER_AUTO_OFF = 0;
constexpr int ENCODER_AUTO_EVERY_SAMPLE = 1;
constexpr int ENCODER_AUTO_ON_CHANGE = 2;
// Encoders 0..4.
constexpr int ENCODERS_MAX = 5;
// The largest magnitude a position carries (four 7-bit groups).
constexpr std::int32_t ENCODER_POSITION_MAX = (1 << 28) - 1;

// A message from the host.
struct ofEncoderCommand {
    int command = 0;
    int encoder = 0;  // attach, ask one, reset, detach
    int pinA = 0;     // attach
    int pinB = 0;
    int autoReport = 0;  // auto report
};

// One position the board sent.
struct ofEncoderPosition {
    int encoder = 0;
    std::int32_t position = 0;
};

// Refuses a command without its argument, with a byte that is no data
// byte, or unknown.
bool decodeEncoderCommand(const ofDataBytes& message, ofEncoderCommand& out, std::string& why);
ofDataBytes encodeEncoderCommand(const ofEncoderCommand& command);

// Refuses positions that are not five bytes each (or none), with a byte that
// is no data byte, or naming an encoder beyond ENCODERS_MAX.
bool decodeEncoderPositions(const ofDataBytes& message, std::vector<ofEncoderPosition>& out, std::string& why);
ofDataBytes encodeEncoderPositions(const std::vector<ofEncoderPosition>& positions);
