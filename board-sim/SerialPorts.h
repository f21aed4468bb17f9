#pragma once
// SerialPorts: the configurable firmware's serial feature (sysex 0x60) on
// the 2560's hardware ports 1..3 (pins 19/18 RX1/TX1, 17/16 RX2/TX2,
// 15/14 RX3/TX3). Port 0 carries the protocol itself and software ports
// (8..11) are not on this build: both are ignored.
//
//   open    F0 60 (10|port) baud(3 groups) F7: the port's pins take SERIAL
//   write   F0 60 (20|port) data-as-pairs F7: the bytes go out of TX
//           (transmitted())
//   read    F0 60 (30|port) 00 F7 starts continuous reading: the bytes the
//           port receives come back as F0 60 (40|port) data-as-pairs F7, as
//           many as have arrived at each turn of the board's loop (at 9600
//           baud mostly one a reply); 01 stops it. Each start adds an entry
//           to the firmware's list without looking for one already there, at
//           most 8; a stop removes one entry, so a port started twice goes
//           on being read after one stop.
//   close   50|port; flush 60|port does nothing here; listen 70|port is for
//           software ports.
// Bytes come into a port (receive()) at its speed, one every 10 bit times;
// the port holds 64 not yet read (more are lost, and the line says so),
// and a port that is not open loses them all.

#include <array>
#include <deque>
#include <string>
#include <vector>

#include "BoardPins.h"

class SerialPorts {
public:
    static constexpr int kFirstPort = 1;
    static constexpr int kLastPort = 3;

    BoardOutcome message(const std::vector<uint8_t>& d, BoardPins& pins);
    // Bytes arriving at port's RX pin at `baud` from now on; a line if they
    // are lost, else nothing.
    std::string receive(int port, const std::vector<uint8_t>& bytes, long baud, BoardClock::time_point now);
    // What the board wrote to port's TX since the last call, and the port's
    // speed (0: closed).
    std::vector<uint8_t> transmitted(int port);
    long baud(int port) const { return ports_[size_t(port)].baud; }
    // The replies of the continuous reads due by now.
    void tick(BoardClock::time_point now, std::vector<BoardOutcome>& out);
    BoardClock::time_point nextDue() const;
    // A reset or power-up: every port closed, no reading.
    void reset();

private:
    static constexpr size_t kBufferSize = 64;
    static constexpr size_t kMaxReaders = 8;
    struct Port {
        long baud = 0;  // 0: closed
        std::deque<std::pair<BoardClock::time_point, uint8_t>> wire;  // arriving
        std::deque<uint8_t> buffer;                                   // arrived, not read
        std::vector<uint8_t> sent;
        BoardClock::time_point lineFree{};  // when the next byte can arrive
        size_t lost = 0;
    };
    // Moves the bytes arrived by now into the buffer.
    std::string settle(int port, BoardClock::time_point now);

    std::array<Port, kLastPort + 1> ports_{};
    std::vector<int> readers_;  // the firmware's list of continuous reads
};
