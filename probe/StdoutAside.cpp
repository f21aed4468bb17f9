/*
 * Points the standard output descriptor at standard error on construction and back on destruction,
 * while saved_ keeps the real output open for writeToStdout().
 */
#include "StdoutAside.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

StdoutAside::StdoutAside() {
    // Text already buffered belongs to the real output, so it must leave before the descriptor
    // changes.
    std::fflush(stdout);
    // The minimum of 3 keeps the duplicate off the standard descriptors.
    saved_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved_ < 0) return;
    if (::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        ::close(saved_);
        saved_ = -1;
    }
}

StdoutAside::~StdoutAside() {
    if (saved_ < 0) return;
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
}

bool StdoutAside::writeToStdout(const std::string& text) const {
    const int fd = saved_ >= 0 ? saved_ : STDOUT_FILENO;
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}
