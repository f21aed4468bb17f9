#include "FuzzLine.h"

#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace {

// A broken pty is a fault of the harness, not a finding: stop loudly.
[[noreturn]] void harnessFailure(const char* what) {
    std::fprintf(stderr, "FuzzLine: %s\n", what);
    std::abort();
}

double seconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

}  // namespace

FuzzLine::FuzzLine() {
    probe_ = ::open(pty_.slavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (probe_ < 0) harnessFailure("cannot open the slave side");
}

FuzzLine::~FuzzLine() {
    if (probe_ >= 0) ::close(probe_);
}

std::size_t FuzzLine::queued() const {
    int waiting = 0;
    if (ioctl(probe_, FIONREAD, &waiting) != 0) harnessFailure("FIONREAD failed");
    return std::size_t(waiting);
}

void FuzzLine::send(const uint8_t* bytes, std::size_t n) {
    if (n == 0) return;
    const std::size_t expected = queued() + n;
    if (expected > QUEUE_MAX) harnessFailure("send() would overfill the line");
    pty_.send(std::vector<uint8_t>(bytes, bytes + n));
    // The pty moves the bytes across asynchronously; this usually takes
    // microseconds, and the limit only stops a harness that has gone wrong.
    const double deadline = seconds() + 10.0;
    while (queued() < expected) {
        if (seconds() > deadline) harnessFailure("sent bytes did not arrive");
        sched_yield();
    }
}

void FuzzLine::discardOutbound() { pty_.received(0); }

void FuzzLine::flush() {
    tcflush(probe_, TCIOFLUSH);
    tcflush(pty_.masterFd(), TCIOFLUSH);
    pty_.received(0);
}
