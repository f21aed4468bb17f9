#pragma once
// FuzzLine: the one pseudo-terminal a fuzzing run plays the board on.
//
// Opening a pty per input would cost more than the input itself, so the run
// keeps one pair: each input gets a fresh client that opens the slave by its
// path, and the line is flushed in both directions between inputs so nothing
// of one input reaches the next.
//
// Delivery is made deterministic: send() returns only once every byte it
// wrote is readable on the slave side (a second descriptor on the slave
// counts them with FIONREAD), so a pump that follows sees exactly what was
// sent, however the kernel schedules the pty's buffers.
//
// It is the line of FuzzSession (FuzzSession.h): the client connects to the
// slave by its path and pumps with update(), the serial path in full.

#include <cstddef>
#include <cstdint>
#include <string>

#include "PtyPair.h"
#include <firmata-client/ofQuorbel.h>

class FuzzLine {
public:
    // Bytes the slave's input queue can hold safely (the line discipline
    // keeps 4096): send() never asks for more than this to be waiting.
    static constexpr std::size_t QUEUE_MAX = 3584;
    // Pumps that empty the client's own read buffer (4096 bytes, 512 a
    // pump) once the line is empty.
    static constexpr int DRAIN_PUMPS = 9;
    static constexpr int BAUD = 57600;

    FuzzLine();
    ~FuzzLine();
    FuzzLine(const FuzzLine&) = delete;
    FuzzLine& operator=(const FuzzLine&) = delete;

    const std::string& slavePath() const { return pty_.slavePath(); }

    bool connect(ofQuorbel& client) { return client.connect(slavePath(), BAUD); }
    void disconnect(ofQuorbel& client) { client.disconnect(); }
    // With the link closed, update() meets the closed port.
    void pump(ofQuorbel& client, bool /*open*/) {
        client.update();
        ++pumps_;
    }
    // Any pump may parse: from the pty, or from what the client's own read
    // buffer still holds, which only the client sees.
    std::size_t parseMark() const { return pumps_; }

    // Bytes waiting on the slave side, not yet read by the client.
    std::size_t queued() const;

    // Writes `n` bytes as the board and waits until all are readable on the
    // slave side. The caller keeps queued() + n within QUEUE_MAX.
    void send(const uint8_t* bytes, std::size_t n);

    // Throws away what the client has written so far, so its output buffer
    // never fills.
    void discardOutbound();

    // Empties both directions of the line, for the next input.
    void flush();

private:
    PtyPair pty_;
    int probe_ = -1;
    std::size_t pumps_ = 0;
};
