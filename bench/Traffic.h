#pragma once
// Byte streams a board sends, for the inbound benchmarks.
//
// Each builder returns at least `size` bytes made of whole messages, so a
// stream can be replayed back to back without splitting a message across the
// seam.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench {

// What a busy board sends: an analog report for each of 8 inputs per
// sampling round, each input a different slow ramp (so most readings differ
// from the previous one, and every one enters a history); a port report for
// port 1 every 10 rounds; a short text every 100 rounds and another sysex
// message every 250.
std::vector<std::uint8_t> realisticTraffic(std::size_t size);

// Port reports for port 1 with every bit flipping each time: with all eight
// pins of the port in input mode, every report inserts into eight histories
// and raises eight events, the most list work per byte the protocol allows.
std::vector<std::uint8_t> portReportFlood(std::size_t size);

// Back-to-back sysex messages of `payload` data bytes each (an unknown
// command, so each one is logged whole).
std::vector<std::uint8_t> longSysEx(std::size_t size, std::size_t payload);

// Status bytes that start nothing: the unrecognised channel commands
// (0x80..0x8F, 0xA0..0xDF) and system bytes (0xF1..0xFF but 0xF9), in turn.
std::vector<std::uint8_t> strayStatusBytes(std::size_t size);

}  // namespace bench
