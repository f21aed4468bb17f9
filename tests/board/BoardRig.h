#pragma once
// BoardRig: a board client connected to a pseudo-terminal, the test playing
// the board on the master side.
//
// feed() sends bytes and waits until all of them are readable on the
// client's side before it pumps, so one update() sees exactly what was sent.
// (A pty hands written bytes to the other side asynchronously; a view on
// the slave tells how many are waiting.) sent() runs a command
// and returns exactly the bytes it wrote: it follows the command with a
// marker byte that no command of these tests sends and reads up to it, so
// "sent nothing" needs no quiet period.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "PtyPair.h"
#include "SlaveView.h"
#include <firmata-client/ofQuorbel.h>

using Bytes = std::vector<uint8_t>;

template <typename Client = ofQuorbel>
class BoardRig {
public:
    static constexpr uint8_t MARKER = 0xF5;  // an undefined Firmata status byte

    BoardRig() {
        board.setUseSettleDelay(false);
        testing::internal::CaptureStdout();  // the device listing
        connected_ = board.connect(pty.slavePath(), 57600);
        testing::internal::GetCapturedStdout();
    }
    BoardRig(const BoardRig&) = delete;
    BoardRig& operator=(const BoardRig&) = delete;

    bool ready() const { return connected_ && view.valid() && board.isReady(); }

    // Sends `bytes` as the board and waits until the client can read them all.
    void send(const Bytes& bytes) {
        pty.send(bytes);
        if (!view.waitFor(bytes.size(), 5000)) ADD_FAILURE() << "sent bytes did not arrive";
    }

    // Sends `bytes` and pumps the client once.
    void feed(const Bytes& bytes) {
        send(bytes);
        board.update();
    }

    // The bytes that `command` writes to the board.
    Bytes sent(const std::function<void(Client&)>& command) {
        command(board);
        board.putByte(MARKER);
        std::optional<Bytes> out = pty.receiveUpTo(MARKER);
        if (!out) ADD_FAILURE() << "marker not received";
        return out.value_or(Bytes{});
    }

    PtyPair pty;
    SlaveView view{pty.slavePath()};  // what the client can read
    Client board;

private:
    bool connected_ = false;
};
