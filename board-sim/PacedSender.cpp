/*
 * Bytes enter through queue(), which also moves the line's own clock forward, and leave through
 * pump(), which tops up the credit and writes as many whole bytes as it covers. The two accounts
 * stay separate: pump() does not change lineFreeAt_, and queue() does not spend credit_.
 */
#include "PacedSender.h"

#include <algorithm>

#include "BoardLink.h"

PacedSender::PacedSender(double bytesPerSecond, double burstBytes)
    : rate_(bytesPerSecond),
      burst_(burstBytes),
      credit_(burstBytes),
      last_(Clock::now()),
      byteTime_(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / bytesPerSecond))) {}

void PacedSender::queue(const std::vector<uint8_t>& bytes) { queue(bytes, Clock::now()); }

void PacedSender::queue(const std::vector<uint8_t>& bytes, Clock::time_point at) {
    queue_.insert(queue_.end(), bytes.begin(), bytes.end());
    // An idle line starts at `at`, a busy one continues from its last byte: 10 bytes at 5760 per
    // second add about 1.74 ms.
    lineFreeAt_ = std::max(lineFreeAt_, at) + byteTime_ * long(bytes.size());
}

double PacedSender::lineBacklog(Clock::time_point t) const {
    if (lineFreeAt_ <= t) return 0;
    return std::chrono::duration<double>(lineFreeAt_ - t).count() * rate_;
}

void PacedSender::refill(Clock::time_point now) {
    double elapsed = std::chrono::duration<double>(now - last_).count();
    if (elapsed > 0) credit_ = std::min(burst_, credit_ + elapsed * rate_);
    last_ = now;
}

void PacedSender::pump(Clock::time_point now, BoardLink& link) {
    refill(now);
    // The cast rounds down: credit 2.7 allows 2 bytes and leaves 0.7 to build on.
    size_t allowed = std::min(queue_.size(), size_t(credit_));
    if (allowed == 0) return;
    std::vector<uint8_t> chunk(queue_.begin(), queue_.begin() + long(allowed));
    size_t written = link.write(chunk.data(), chunk.size());
    queue_.erase(queue_.begin(), queue_.begin() + long(written));
    credit_ -= double(written);
}

PacedSender::Clock::duration PacedSender::untilNextByte(Clock::time_point now) const {
    // Same sum as refill(), but stored nowhere, so asking changes nothing.
    double credit = std::min(burst_, credit_ + std::chrono::duration<double>(now - last_).count() * rate_);
    if (credit >= 1.0) return Clock::duration::zero();
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>((1.0 - credit) / rate_));
}
