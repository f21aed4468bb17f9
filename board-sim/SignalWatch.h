#pragma once
// SignalWatch: SIGINT, SIGTERM and SIGHUP as a readable descriptor.
//
// The constructor blocks the three signals and opens a signalfd for them, so
// the main loop sees a stop request in its poll() like any other input and
// can leave through the normal path, running every destructor (which is what
// removes the --link symlink). No handler and no global flag are involved.

#include <string>

class SignalWatch {
public:
    SignalWatch();  // throws std::runtime_error if signalfd fails
    ~SignalWatch();
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

    int fd() const { return fd_; }

    // The name of a signal that has arrived ("SIGINT", ...), or an empty
    // string when none is pending. Never waits.
    std::string take();

private:
    int fd_ = -1;
};
