#pragma once
// ReceiveBuffer: the firmware's end of the serial line, as strict as the
// firmware's receive path.
//
// The bytes a host writes come down the line at its rate (one byte every
// 1/bytesPerSecond s after the one before, from when the host wrote it) into
// a buffer of kCapacity bytes, which the firmware empties only when it gets
// to reading, between its other work. A byte that arrives while the buffer
// is full is lost, without a word to the host. The simulator reads the
// host's bytes from its link at once and hands them over with arrive(); the
// buffer tells which of them the firmware has by a given time.
//
// Reading: take() hands out the bytes in order, first those in the buffer,
// then those that arrived meanwhile (a firmware free to read takes each as it
// comes, so those never fill the buffer). settle() puts what arrived by then
// into the buffer, losing what does not fit: the simulator calls it when the
// firmware stops reading (busy sending).
//
// A burst runs from the first byte onto an empty line until the line is
// empty again; takeLossReport() says once per burst how many of its bytes
// were lost, if any.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class ReceiveBuffer {
public:
    using Clock = std::chrono::steady_clock;

    // The standard firmware's receive buffer, on both its chips.
    static constexpr std::size_t kCapacity = 64;

    explicit ReceiveBuffer(double bytesPerSecond, std::size_t capacity = kCapacity);

    // Bytes the host wrote, seen at `now`: they come down the line from
    // then on (after the bytes still on it).
    void arrive(const std::vector<uint8_t>& bytes, Clock::time_point now);
    // The next byte the firmware reads by `now`, or -1 when none has come.
    int take(Clock::time_point now);
    // What has come by `now` into the buffer; bytes beyond it are lost.
    void settle(Clock::time_point now);
    // When the next byte on the line arrives (time_point::max() when the
    // line is empty).
    Clock::time_point nextArrival() const;
    // Bytes in the buffer.
    std::size_t held() const { return buffer_.size(); }
    // Bytes the firmware has not read yet: in the buffer and on the line.
    std::size_t unread() const { return buffer_.size() + line_.size(); }
    // Once per burst that lost bytes, after it ended: "receive buffer full
    // (64 bytes): lost N of the M bytes the host sent"; else empty.
    std::string takeLossReport();
    // Forgets everything (the host hung up).
    void clear();

private:
    struct OnLine {
        uint8_t byte;
        Clock::time_point at;
    };

    Clock::duration byteTime_;
    std::size_t capacity_;
    std::deque<OnLine> line_;
    std::deque<uint8_t> buffer_;
    Clock::time_point lineFreeAt_{};  // when the last byte on the line arrives
    std::size_t burstBytes_ = 0;
    std::size_t burstLost_ = 0;
};
