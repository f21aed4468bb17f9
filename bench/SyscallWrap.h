#pragma once
// Counting wrappers on read() and write() for the benchmark binaries.
//
// The benchmarks link with -Wl,--wrap=read,--wrap=write, so every call of
// read() or write() made by code linked statically into the binary (the
// serial port in platform-core, the benchmark's own helpers) goes through
// __wrap_read / __wrap_write below. Shared libraries keep the real calls.
// The wrappers count each call and pass it on, so a benchmark can report how
// many system calls an operation costs.
//
// A wrapper can also stand in for one descriptor's input: MemoryLine serves
// every read() of that descriptor from a byte buffer in memory. The serial
// port then reads as it would from a device, but no kernel work is done, so
// what remains to measure is the pump and the parser alone.
//
// The counters and the served line are process-wide (the link-time wrapper
// has no other place to keep them); the benchmarks run on one thread, except
// the drain thread of the command benchmarks, which counts its reads too and
// is therefore left out by counting per descriptor.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench {

// Calls of read() and write() made on `fd` since the last resetSyscallCounts().
long readCalls(int fd);
long writeCalls(int fd);
void resetSyscallCounts();

// While alive, reads of `fd` are served from `bytes` (which must outlive the
// line): each read() copies what the caller asks for, up to what is left, and
// an exhausted line answers -1 with EAGAIN, as an empty non-blocking
// terminal does. One line at a time.
class MemoryLine {
public:
    MemoryLine(int fd, const std::vector<std::uint8_t>& bytes);
    ~MemoryLine();
    MemoryLine(const MemoryLine&) = delete;
    MemoryLine& operator=(const MemoryLine&) = delete;

    // Serves the buffer again from its first byte.
    void rewind();
    bool drained() const;
};

}  // namespace bench
