#pragma once
// ofMemorySource: a byte source (ofByteSource.h) over bytes queued in
// memory, for feeding the board client's parser without a device.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include <firmata-client/ofByteSource.h>

// ofMemorySource: bytes queued in memory, handed out in order; -1 once they
// are used up. More can be appended at any time.
class ofMemorySource : public ofByteSource {
public:
    ofMemorySource() = default;
    explicit ofMemorySource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    int readByte() override { return next_ < bytes_.size() ? bytes_[next_++] : -1; }

    // Queues `n` more bytes after those still waiting.
    void append(const uint8_t* bytes, std::size_t n) {
        compact();
        bytes_.insert(bytes_.end(), bytes, bytes + n);
    }
    void append(const std::vector<uint8_t>& bytes) { append(bytes.data(), bytes.size()); }

    // Bytes not read yet.
    std::size_t waiting() const { return bytes_.size() - next_; }

    // Drops whatever is still waiting.
    void clear() {
        bytes_.clear();
        next_ = 0;
    }

private:
    // Forgets the bytes already read, so a long-lived source does not grow.
    void compact() {
        bytes_.erase(bytes_.begin(), bytes_.begin() + std::ptrdiff_t(next_));
        next_ = 0;
    }

    std::vector<uint8_t> bytes_;
    std::size_t next_ = 0;
};
