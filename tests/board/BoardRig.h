#pragma once
// BoardRig: a board client connected to a pseudo-terminal, the test playing
// the board on the master side.
//
// feed() sends bytes and waits until all of them are readable on the
// client's side before it pumps, so one update() sees exactly what was sent.
// (A pty hands written bytes to the other side asynchronously; a second
// descriptor on the slave tells how many are waiting.) sent() runs a command
// and returns exactly the bytes it wrote: it follows the command with a
// marker byte that no command of these tests sends and reads up to it, so
// "sent nothing" needs no quiet period.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include "PtyPair.h"
#include "ofQuorbel.h"

using Bytes = std::vector<uint8_t>;

template <typename Client = ofQuorbel>
class BoardRig {
public:
    static constexpr uint8_t MARKER = 0xF5;  // an undefined Firmata status byte

    BoardRig() {
        probe_ = ::open(pty.slavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        board.setUseSettleDelay(false);
        testing::internal::CaptureStdout();  // the device listing
        connected_ = board.connect(pty.slavePath(), 57600);
        testing::internal::GetCapturedStdout();
    }
    ~BoardRig() {
        if (probe_ >= 0) ::close(probe_);
    }
    BoardRig(const BoardRig&) = delete;
    BoardRig& operator=(const BoardRig&) = delete;

    bool ready() const { return connected_ && probe_ >= 0 && board.isReady(); }

    // Sends `bytes` as the board and waits until the client can read them all.
    void send(const Bytes& bytes) {
        pty.send(bytes);
        timespec start{};
        clock_gettime(CLOCK_MONOTONIC, &start);
        for (;;) {
            int waiting = 0;
            ioctl(probe_, FIONREAD, &waiting);
            if (waiting >= int(bytes.size())) return;
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            if (now.tv_sec - start.tv_sec > 5) {
                ADD_FAILURE() << "sent bytes did not arrive";
                return;
            }
            usleep(1000);
        }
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
    Client board;

private:
    int probe_ = -1;
    bool connected_ = false;
};
