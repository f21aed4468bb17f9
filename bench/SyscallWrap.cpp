/*
 * Takes the place of read() and write() at link time: each call is counted by descriptor, then
 * goes to the real function, unless it reads the descriptor that a MemoryLine has put in `served`.
 * MemoryLine has no state of its own; its methods all act on that one global.
 */
#include "SyscallWrap.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include <sys/types.h>

extern "C" {
ssize_t __real_read(int fd, void* buf, size_t count);
ssize_t __real_write(int fd, const void* buf, size_t count);
ssize_t __wrap_read(int fd, void* buf, size_t count);
ssize_t __wrap_write(int fd, const void* buf, size_t count);
}

namespace {

// Descriptors are small numbers; calls on larger ones go uncounted.
constexpr int COUNTED_FDS = 256;

std::atomic<long> reads[COUNTED_FDS];
std::atomic<long> writes[COUNTED_FDS];

// The one descriptor served from memory, if any.
struct ServedLine {
    int fd = -1;
    const std::vector<std::uint8_t>* bytes = nullptr;
    std::size_t next = 0;
};
ServedLine served;

// The wrappers call this as ::count because their own parameter hides the name. Relaxed order is
// enough, as the counters guard no other data.
void count(std::atomic<long>* table, int fd) {
    if (fd >= 0 && fd < COUNTED_FDS) table[fd].fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

ssize_t __wrap_read(int fd, void* buf, size_t count) {
    ::count(reads, fd);
    // Served reads have been counted by this point too.
    if (fd != served.fd) return __real_read(fd, buf, count);
    const std::size_t left = served.bytes->size() - served.next;
    if (left == 0) {
        errno = EAGAIN;
        return -1;
    }
    // With 10 bytes served and a count of 4, successive reads return 4, 4 and 2, then -1.
    const std::size_t n = std::min(left, count);
    std::memcpy(buf, served.bytes->data() + served.next, n);
    served.next += n;
    return ssize_t(n);
}

ssize_t __wrap_write(int fd, const void* buf, size_t count) {
    ::count(writes, fd);
    return __real_write(fd, buf, count);
}

namespace bench {

long readCalls(int fd) { return fd >= 0 && fd < COUNTED_FDS ? reads[fd].load() : 0; }
long writeCalls(int fd) { return fd >= 0 && fd < COUNTED_FDS ? writes[fd].load() : 0; }

void resetSyscallCounts() {
    for (int fd = 0; fd < COUNTED_FDS; ++fd) {
        reads[fd] = 0;
        writes[fd] = 0;
    }
}

// Keeps a pointer, not a copy, and replaces any line already being served.
MemoryLine::MemoryLine(int fd, const std::vector<std::uint8_t>& bytes) { served = ServedLine{fd, &bytes, 0}; }

MemoryLine::~MemoryLine() { served = ServedLine{}; }

void MemoryLine::rewind() { served.next = 0; }

// True as soon as the last byte is handed out, before any read has answered EAGAIN.
bool MemoryLine::drained() const { return served.next == served.bytes->size(); }

}  // namespace bench
