#pragma once
// HostExpectation: what a host sends during a replay, compared byte by byte
// with the host's side of the capture (--expect).
//
// Bytes are taken as they arrive. The comparison ends at the first byte that
// differs (Differs) or when every byte of the capture's host side has
// arrived in order (Complete); bytes after that are not compared, since the
// recording stopped there. report() then says in one line what happened:
//   expect: the host sent the capture's 1234 bytes in the same order
//   expect: first difference at host byte 57 (10.016 s into the capture):
//     the capture has SET_PIN_MODE 48 OUTPUT [F4 30 01], the host sent [F4 30 00]
// and, for a host that hung up early, missing() names what did not come.

#include <cstdint>
#include <string>
#include <vector>

#include <firmata-client/ofMessageFramer.h>

#include "Replay.h"

class HostExpectation {
public:
    enum class State { Waiting, Complete, Differs };

    explicit HostExpectation(const Replay& replay);

    // Compares the next bytes the host sent.
    State take(const std::vector<uint8_t>& bytes);
    State state() const { return state_; }

    // The line for the end of the comparison (Complete or Differs).
    std::string report() const;
    // The line for a host that hung up (or a stop) while Waiting.
    std::string missing() const;

    // Starts over, for a new host.
    void restart();

private:
    // The capture's host message that holds byte `offset`, and its time.
    const ofFirmataMessage* messageAt(size_t offset) const;
    double timeOf(size_t offset) const;
    std::string describe(size_t offset) const;

    const Replay& replay_;
    std::vector<ofFirmataMessage> expected_;  // the host side, framed
    std::vector<uint8_t> received_;
    State state_ = State::Waiting;
    size_t difference_ = 0;
};
