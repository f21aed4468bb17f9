/*
 * Turns SIGINT and SIGTERM into data read from a non-blocking descriptor; seen_ remembers an
 * arrival until clear().
 */
#include "InterruptWatch.h"

#include <csignal>
#include <stdexcept>

#include <sys/signalfd.h>
#include <unistd.h>

namespace {
sigset_t interruptSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}
}  // namespace

InterruptWatch::InterruptWatch() {
    sigset_t set = interruptSignals();
    // Blocked before the signalfd opens: an unblocked signal would still take its default action
    // and end the process.
    if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0) throw std::runtime_error("cannot block SIGINT and SIGTERM");
    fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error("signalfd failed");
}

InterruptWatch::~InterruptWatch() { ::close(fd_); }

bool InterruptWatch::interrupted() {
    signalfd_siginfo info{};
    while (::read(fd_, &info, sizeof info) == ssize_t(sizeof info)) seen_ = true;
    return seen_;
}

void InterruptWatch::clear() {
    // Drains fd_ first, or a signal still queued there would set seen_ again at the next call.
    interrupted();
    seen_ = false;
}
