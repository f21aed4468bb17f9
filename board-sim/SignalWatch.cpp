#include "SignalWatch.h"

#include <csignal>
#include <stdexcept>

#include <sys/signalfd.h>
#include <unistd.h>

namespace {
sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}
}  // namespace

SignalWatch::SignalWatch() {
    sigset_t set = stopSignals();
    if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0) throw std::runtime_error("cannot block signals");
    fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error("signalfd failed");
}

// The signals stay blocked: the process is on its way out, and unblocking
// would let a late SIGTERM kill it before the remaining destructors run.
SignalWatch::~SignalWatch() { ::close(fd_); }

std::string SignalWatch::take() {
    signalfd_siginfo info{};
    if (::read(fd_, &info, sizeof info) != ssize_t(sizeof info)) return {};
    switch (info.ssi_signo) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    default: return "SIGHUP";
    }
}
