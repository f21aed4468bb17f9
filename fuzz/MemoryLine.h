#pragma once
// MemoryLine: the in-memory line the fast fuzzer plays the board on.
//
// The board's bytes go into a memory source that the client's pump reads
// through update(source): no pseudo-terminal, no device listing and no
// system call per input, so one input costs what the client's own work
// costs. The client's serial link is never opened; commands it sends meet
// the closed port, which drops them byte by byte (its log lines go to
// /dev/null). A disconnected client pumps from an empty source, as a closed
// link answers -1 at once; bytes sent before stay queued for the next
// connect, as they do on the pty line.

#include <cstddef>
#include <cstdint>

#include <firmata-client/ofMemorySource.h>
#include <firmata-client/ofQuorbel.h>

class MemoryLine {
public:
    // As on the pty line, so that an input does the same on both.
    static constexpr std::size_t QUEUE_MAX = 3584;
    // The client buffers nothing of its own here: one more call meets the
    // empty line.
    static constexpr int DRAIN_PUMPS = 1;

    bool connect(ofQuorbel&) { return true; }
    void disconnect(ofQuorbel& client) { client.disconnect(); }
    void pump(ofQuorbel& client, bool open) { client.update(open ? source_ : closed_); }
    std::size_t queued() const { return source_.waiting(); }
    // The client parses exactly what it reads from the source.
    std::size_t parseMark() const { return sent_ - source_.waiting(); }
    void send(const uint8_t* bytes, std::size_t n) {
        source_.append(bytes, n);
        sent_ += n;
    }
    void discardOutbound() {}
    void flush() {
        source_.clear();
        sent_ = 0;
    }

private:
    ofMemorySource source_;
    ofMemorySource closed_;  // always empty
    std::size_t sent_ = 0;   // bytes appended since the last flush
};
