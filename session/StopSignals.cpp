/*
 * Blocked stop signals wait in a signalfd until take() drains them, and every public query drains
 * first, so its answer is current.
 */
#include "StopSignals.h"

#include <csignal>
#include <stdexcept>

#include <sys/signalfd.h>
#include <unistd.h>

StopSignals::StopSignals(HangUp hangUp) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    if (hangUp == HangUp::Stops) sigaddset(&set, SIGHUP);
    // The mask belongs to the calling thread and is inherited by threads started later, so
    // construct this before starting any.
    if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0) throw std::runtime_error("cannot block the stop signals");
    fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error("signalfd failed");
}

StopSignals::~StopSignals() { ::close(fd_); }

void StopSignals::take() {
    signalfd_siginfo info{};
    // The descriptor is non-blocking: read() fails once it is empty, which ends the loop.
    while (::read(fd_, &info, sizeof info) == ssize_t(sizeof info))
        if (first_ == 0) first_ = int(info.ssi_signo);
}

bool StopSignals::stopped() {
    take();
    return first_ != 0;
}

std::string StopSignals::signalName() {
    take();
    switch (first_) {
    case 0: return {};
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    default: return "SIGHUP";
    }
}

void StopSignals::clear() {
    take();
    first_ = 0;
}
