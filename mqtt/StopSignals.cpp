/*
 * Turns SIGINT and SIGTERM into a pollable descriptor and remembers that one came.
 */
#include "StopSignals.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string>

#include <sys/signalfd.h>
#include <unistd.h>

StopSignals::StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // Unblocked, the signals would still take their default action and end the process.
    sigprocmask(SIG_BLOCK, &set, nullptr);
    fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error(std::string("signalfd: ") + std::strerror(errno));
}

StopSignals::~StopSignals() { ::close(fd_); }

bool StopSignals::arrived() {
    // Reads until nothing is pending, so poll() stops reporting the descriptor; seen_ keeps the
    // answer for later calls.
    signalfd_siginfo info;
    while (::read(fd_, &info, sizeof info) == ssize_t(sizeof info)) seen_ = true;
    return seen_;
}
