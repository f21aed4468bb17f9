#pragma once
// SlaveView: a second, read-only descriptor on the slave side of a test's
// pseudo-terminal, through which the test sees what the code under test can
// read there, without taking any of it.
//
// A pty hands bytes written to the master over to the slave side a little
// later, asynchronously. The waits below sleep in the kernel until bytes
// arrive (an edge-triggered epoll on the view wakes on every arrival), so a
// test waits exactly as long as the line takes and never naps.

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <unistd.h>

class SlaveView {
public:
    explicit SlaveView(const std::string& slavePath)
        : fd_(::open(slavePath.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)),
          epoll_(::epoll_create1(EPOLL_CLOEXEC)) {
        if (fd_ >= 0 && epoll_ >= 0) {
            epoll_event e{};
            e.events = EPOLLIN | EPOLLET;
            ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd_, &e);
        }
    }
    ~SlaveView() {
        if (fd_ >= 0) ::close(fd_);
        if (epoll_ >= 0) ::close(epoll_);
    }
    SlaveView(const SlaveView&) = delete;
    SlaveView& operator=(const SlaveView&) = delete;

    bool valid() const { return fd_ >= 0 && epoll_ >= 0; }

    // Bytes waiting on the line for the code under test to read.
    size_t waiting() const {
        int n = 0;
        return fd_ >= 0 && ::ioctl(fd_, FIONREAD, &n) == 0 && n > 0 ? size_t(n) : 0;
    }

    // Sleeps until at least `count` bytes are waiting; false after timeoutMs.
    bool waitFor(size_t count, int timeoutMs) const {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        // An arrival between the count and the wait is kept by the epoll and
        // ends the wait at once, so none is missed.
        while (waiting() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return false;
            epoll_event e{};
            if (::epoll_wait(epoll_, &e, 1, int(left)) < 0 && errno != EINTR) return false;
        }
        return true;
    }

    // Sleeps until any byte is waiting; false after timeoutMs.
    bool waitReadable(int timeoutMs) const {
        pollfd p{fd_, POLLIN, 0};
        int rc;
        while ((rc = ::poll(&p, 1, timeoutMs)) < 0 && errno == EINTR) {
        }
        return rc > 0 && (p.revents & POLLIN);
    }

private:
    int fd_ = -1;
    int epoll_ = -1;
};
