#pragma once
// PacedSender: everything the board sends, at no more than a serial line's pace.
//
// A token bucket counted in bytes: credit grows at bytesPerSecond up to
// burstBytes, and each byte written spends one. Over any stretch of time T
// the line therefore carries at most burstBytes + bytesPerSecond * T bytes,
// never more, whatever is queued. Bytes the line does not take (its buffer is
// full) stay queued and cost no credit.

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

    void queue(const std::vector<uint8_t>& bytes);
    size_t backlog() const { return queue_.size(); }

    // Drops everything queued (the host hung up).
    void clear() { queue_.clear(); }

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
};
