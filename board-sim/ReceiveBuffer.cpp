/*
 * Models reception with two queues: arrive() stamps each byte with its arrival time on line_, and
 * settle() moves the due ones into buffer_ or counts them as lost. take() reads from buffer_
 * first, since its bytes are older than those on line_.
 */
#include "ReceiveBuffer.h"

#include <algorithm>

ReceiveBuffer::ReceiveBuffer(double bytesPerSecond, std::size_t capacity)
    : byteTime_(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / bytesPerSecond))),
      capacity_(capacity) {}

void ReceiveBuffer::arrive(const std::vector<uint8_t>& bytes, Clock::time_point now) {
    // Starting from the later of the two times keeps line_ in time order, so the other methods
    // need to check only its front.
    Clock::time_point at = std::max(now, lineFreeAt_);
    for (uint8_t b : bytes) {
        at += byteTime_;
        line_.push_back({b, at});
    }
    lineFreeAt_ = at;
    burstBytes_ += bytes.size();
}

int ReceiveBuffer::take(Clock::time_point now) {
    if (!buffer_.empty()) {
        const uint8_t b = buffer_.front();
        buffer_.pop_front();
        return b;
    }
    if (line_.empty() || line_.front().at > now) return -1;
    const uint8_t b = line_.front().byte;
    line_.pop_front();
    return b;
}

void ReceiveBuffer::settle(Clock::time_point now) {
    while (!line_.empty() && line_.front().at <= now) {
        // With capacity 64 and an empty buffer, 70 bytes due at once leave 64 held and 6 lost.
        if (buffer_.size() < capacity_) buffer_.push_back(line_.front().byte);
        else ++burstLost_;
        line_.pop_front();
    }
}

ReceiveBuffer::Clock::time_point ReceiveBuffer::nextArrival() const {
    return line_.empty() ? Clock::time_point::max() : line_.front().at;
}

std::string ReceiveBuffer::takeLossReport() {
    // While bytes are on the line the burst is still open and its counts may grow.
    if (!line_.empty()) return "";
    std::string report;
    if (burstLost_ > 0)
        report = "receive buffer full (" + std::to_string(capacity_) + " bytes): lost " + std::to_string(burstLost_) +
                 " of the " + std::to_string(burstBytes_) + " bytes the host sent";
    burstBytes_ = burstLost_ = 0;
    return report;
}

void ReceiveBuffer::clear() {
    line_.clear();
    buffer_.clear();
    lineFreeAt_ = {};
    burstBytes_ = burstLost_ = 0;
}
