#pragma once
// PtyPair: a pseudo-terminal for tests that stands in for a board's serial line.
//
// The test plays the board on the master side; the code under test opens the
// slave by its path (slavePath()) exactly as it would open a real device.
// The slave is put in raw mode before anyone opens it, so bytes written to
// the master arrive unchanged and nothing is echoed back.
//
// Everything is released in the destructor, also when a test fails early.

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

class PtyPair {
public:
    PtyPair() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0) throw std::runtime_error("posix_openpt failed");
        if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
            ::close(master_);
            throw std::runtime_error("grantpt/unlockpt failed");
        }
        char name[128];
        if (ptsname_r(master_, name, sizeof name) != 0) {
            ::close(master_);
            throw std::runtime_error("ptsname_r failed");
        }
        slavePath_ = name;
        // Raw mode on the line; the settings belong to the pty and outlive
        // this descriptor.
        int s = ::open(name, O_RDWR | O_NOCTTY);
        if (s >= 0) {
            termios t{};
            tcgetattr(s, &t);
            cfmakeraw(&t);
            tcsetattr(s, TCSANOW, &t);
            ::close(s);
        }
        int flags = fcntl(master_, F_GETFL);
        fcntl(master_, F_SETFL, flags | O_NONBLOCK);
        // A program the test starts must not inherit the board's end of the
        // line: while any process holds it, the line can never hang up.
        fcntl(master_, F_SETFD, FD_CLOEXEC);
    }
    ~PtyPair() { hangUp(); }

    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& slavePath() const { return slavePath_; }
    int masterFd() const { return master_; }

    // Sends bytes to the code under test, as the board would.
    void send(const std::vector<uint8_t>& bytes) const {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
            if (n > 0) { done += size_t(n); continue; }
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) { waitFor(POLLOUT, 10); continue; }
            throw std::runtime_error("write to pty master failed");
        }
        drain();
    }

    // Waits until the bytes written so far are readable on the slave side.
    void drain() const { tcdrain(master_); }

    // Everything the code under test has sent, waiting up to quietMs for
    // more after the last byte seen (0: only what is there now).
    std::vector<uint8_t> received(int quietMs = 50) const {
        std::vector<uint8_t> out;
        for (;;) {
            uint8_t buf[4096];
            ssize_t n = ::read(master_, buf, sizeof buf);
            if (n > 0) { out.insert(out.end(), buf, buf + n); continue; }
            if (quietMs <= 0 || !waitFor(POLLIN, quietMs)) break;
        }
        return out;
    }

    // Exactly n bytes, or fewer if timeoutMs passes first.
    std::vector<uint8_t> receive(size_t n, int timeoutMs) const {
        std::vector<uint8_t> out;
        timespec start{};
        clock_gettime(CLOCK_MONOTONIC, &start);
        while (out.size() < n) {
            uint8_t buf[4096];
            ssize_t r = ::read(master_, buf, std::min(sizeof buf, n - out.size()));
            if (r > 0) { out.insert(out.end(), buf, buf + r); continue; }
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            long left = timeoutMs - ((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000);
            if (left <= 0) break;
            waitFor(POLLIN, int(left));
        }
        return out;
    }

    // Everything the code under test sent before `marker`, a byte it was
    // made to send last (one that nothing else in the test sends). Bytes on a
    // line arrive in order, so what precedes the marker is all that was sent
    // before it, and "sent nothing" needs no quiet period. Empty if the
    // marker does not arrive within timeoutMs.
    std::optional<std::vector<uint8_t>> receiveUpTo(uint8_t marker, int timeoutMs = 5000) const {
        std::vector<uint8_t> out;
        for (;;) {
            const std::vector<uint8_t> b = receive(1, timeoutMs);
            if (b.empty()) return std::nullopt;
            if (b[0] == marker) return out;
            out.push_back(b[0]);
        }
    }

    // Closes the master: the code under test sees the line hang up.
    void hangUp() {
        if (master_ >= 0) { ::close(master_); master_ = -1; }
    }

private:
    bool waitFor(short events, int ms) const {
        pollfd p{master_, events, 0};
        return ::poll(&p, 1, ms) > 0 && (p.revents & events);
    }

    int master_ = -1;
    std::string slavePath_;
};
