#pragma once
// LoopbackSocket: the board's end of a network link, for tests, on the
// loopback interface only.
//
// LoopbackListener listens on 127.0.0.1 on a port the system picks (a board
// that waits for the host); LoopbackSocket is one connection, accepted from
// it or made to a port (a board that connects out). freeLoopbackPort() names
// a port that nothing listens on now, for code that must be given a number
// before it listens itself. Every wait is bounded; descriptors are closed in
// the destructors, also when a test fails early, and are close-on-exec so a
// program the test starts holds none of them.

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

class LoopbackSocket {
public:
    explicit LoopbackSocket(int fd = -1) : fd_(fd) {}
    ~LoopbackSocket() { close(); }
    LoopbackSocket(LoopbackSocket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    LoopbackSocket& operator=(LoopbackSocket&& other) noexcept {
        if (this != &other) {
            close();
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }

    // Connects to 127.0.0.1:port; an invalid socket (ok() false) when
    // nothing accepts. `receiveBuffer` > 0 shrinks this end's receive buffer
    // first, so a test that stops reading fills the line sooner.
    static LoopbackSocket connectTo(int port, int receiveBuffer = 0) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) throw std::runtime_error("socket failed");
        if (receiveBuffer > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        const sockaddr_in address = loopback(port);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return LoopbackSocket();
        }
        return LoopbackSocket(fd);
    }

    static sockaddr_in loopback(int port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(uint16_t(port));
        return a;
    }

    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // The local port of this end ("127.0.0.1:PORT" as the other side sees it).
    int localPort() const {
        sockaddr_in a{};
        socklen_t length = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
        return ntohs(a.sin_port);
    }

    void send(const std::vector<uint8_t>& bytes) const {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n > 0) {
                done += size_t(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            throw std::runtime_error("send failed");
        }
    }

    // Exactly n bytes, or fewer if timeoutMs passes first or the other end
    // closes.
    std::vector<uint8_t> receive(size_t n, int timeoutMs) const {
        std::vector<uint8_t> out;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (out.size() < n) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0) break;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, int(left)) <= 0) continue;
            uint8_t buf[4096];
            const ssize_t r = ::recv(fd_, buf, std::min(sizeof buf, n - out.size()), 0);
            if (r > 0) out.insert(out.end(), buf, buf + r);
            else if (r == 0 || errno != EINTR) break;
        }
        return out;
    }

    // Whether the other end has closed or reset the connection, within
    // timeoutMs; bytes that arrive meanwhile are read and dropped.
    bool closedByPeer(int timeoutMs) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0) return false;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, int(left)) <= 0) continue;
            uint8_t buf[4096];
            const ssize_t r = ::recv(fd_, buf, sizeof buf, 0);
            if (r == 0 || (r < 0 && errno != EINTR && errno != EAGAIN)) return true;
        }
    }

    // Closes with a reset instead of the orderly end of stream.
    void reset() {
        const linger abort{1, 0};
        setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        close();
    }

    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

class LoopbackListener {
public:
    // Listens on 127.0.0.1:port, by default on a port the system picks.
    // `receiveBuffer` > 0 shrinks the receive buffer of the connections it
    // accepts, so a test that stops reading fills the line sooner.
    explicit LoopbackListener(int port = 0, int receiveBuffer = 0) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) throw std::runtime_error("socket failed");
        const int on = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (receiveBuffer > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in a = LoopbackSocket::loopback(port);
        socklen_t length = sizeof a;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 4) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
            ::close(fd_);
            throw std::runtime_error("cannot listen on the loopback interface");
        }
        port_ = ntohs(a.sin_port);
    }
    ~LoopbackListener() { ::close(fd_); }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int port() const { return port_; }

    // The next connection, or an invalid socket after timeoutMs.
    LoopbackSocket accept(int timeoutMs) const {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return LoopbackSocket();
        return LoopbackSocket(::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC));
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A loopback port that nothing listens on at the moment of the call.
inline int freeLoopbackPort() {
    const LoopbackListener probe;
    return probe.port();
}
