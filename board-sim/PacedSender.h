#pragma once
// PacedSender: everything the board sends, at no more than a serial line's pace.
//
// A token bucket counted in bytes: credit grows at bytesPerSecond up to
// burstBytes, and each byte written spends one. Over any stretch of time T
// the line therefore carries at most burstBytes + bytesPerSecond * T bytes,
// never more, whatever is queued. Bytes the line does not take (its buffer is
// full) stay queued and cost no credit.
//
// Beside the real writes it keeps the line's own time: when the bytes queued
// so far would have left a line that sends without pause from when each was
// queued (lineFreeAt()). The board's firmware is blocked in its writes by
// that line, not by how often the simulator gets to run, so whether it is
// busy sending is read from there.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

class BoardLink;

class PacedSender {
public:
    using Clock = std::chrono::steady_clock;

    // 57600 baud with 8N1 framing is 5760 bytes per second.
    static constexpr double kLineBytesPerSecond = 5760.0;
    static constexpr double kBurstBytes = 16.0;

    explicit PacedSender(double bytesPerSecond = kLineBytesPerSecond, double burstBytes = kBurstBytes);

    // Queues bytes the board sends at `at` (now when not given).
    void queue(const std::vector<uint8_t>& bytes);
    void queue(const std::vector<uint8_t>& bytes, Clock::time_point at);
    size_t backlog() const { return queue_.size(); }
    // When everything queued so far has left the line (see above).
    Clock::time_point lineFreeAt() const { return lineFreeAt_; }
    // Bytes still to leave the line at `t`, by the line's own time.
    double lineBacklog(Clock::time_point t) const;
    // The time one byte takes on the line.
    Clock::duration byteTime() const { return byteTime_; }

    // Drops everything queued (the host hung up).
    void clear() {
        queue_.clear();
        lineFreeAt_ = {};
    }

    // Writes to the link what the credit allows by now.
    void pump(Clock::time_point now, BoardLink& link);

    // How long until the next byte may go (zero if now), when bytes wait.
    Clock::duration untilNextByte(Clock::time_point now) const;

private:
    void refill(Clock::time_point now);

    double rate_;
    double burst_;
    double credit_;
    Clock::time_point last_;
    std::deque<uint8_t> queue_;
    Clock::duration byteTime_;
    Clock::time_point lineFreeAt_{};
};
