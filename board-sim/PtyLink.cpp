/*
 * Sets up a pseudo-terminal pair, keeps only the master open, and moves bytes through it without
 * blocking. The slave's path is kept so that discardUnread() can reopen that side later.
 */
#include "PtyLink.h"

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

PtyLink::PtyLink() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) throw std::runtime_error("posix_openpt failed");
    char name[128];
    if (grantpt(master_) != 0 || unlockpt(master_) != 0 || ptsname_r(master_, name, sizeof name) != 0) {
        ::close(master_);
        throw std::runtime_error("cannot unlock the pseudo-terminal");
    }
    slavePath_ = name;
    // The line settings belong to the pty and outlive this descriptor, so a
    // host that opens the slave later finds it raw already.
    int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    // A constructor that throws gets no destructor call, so each failure after posix_openpt()
    // closes the master itself.
    if (slave < 0) {
        ::close(master_);
        throw std::runtime_error("cannot open " + slavePath_);
    }
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    ::close(slave);
    // readAvailable() loops until read() fails; on a blocking master it would hang there once the
    // data ran out.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyLink::~PtyLink() { ::close(master_); }

bool PtyLink::hostConnected() {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, 0) < 0) return false;
    // poll() reports POLLHUP without being asked for it, and the zero timeout makes this a plain
    // status check.
    return (p.revents & POLLHUP) == 0;
}

void PtyLink::readAvailable(std::vector<uint8_t>& out) {
    uint8_t buf[4096];
    for (;;) {
        ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
            out.insert(out.end(), buf, buf + n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return;  // EAGAIN: nothing more now; EIO: no host
    }
}

size_t PtyLink::write(const uint8_t* data, size_t size) {
    for (;;) {
        ssize_t n = ::write(master_, data, size);
        // May be less than `size`; PacedSender::pump() keeps the rest queued.
        if (n >= 0) return size_t(n);
        if (errno != EINTR) return 0;
    }
}

void PtyLink::discardUnread() {
    int slave = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave < 0) return;
    // Bytes written to the master are the slave's unread input, hence the flush on the slave's
    // descriptor.
    tcflush(slave, TCIOFLUSH);
    ::close(slave);
}
