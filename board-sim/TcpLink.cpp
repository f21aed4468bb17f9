/*
 * Carries the board's bytes over one TCP connection, accepted or dialled. The caller drives it by
 * polling: hostConnected() advances the link, reports refused hosts and redials when due, while
 * readAvailable() and write() act on whatever connection exists at that moment. The retry time and
 * the last reported problem persist between polls, which paces the attempts and keeps a repeating
 * failure to one console line.
 */
#include "TcpLink.h"

#include <cerrno>
#include <stdexcept>

#include <poll.h>
#include <sys/socket.h>

TcpLink::TcpLink(const std::string& device, const Console& console)
    : console_(console), device_(device), name_(ofParseNetworkName(device)) {
    if (name_.kind == ofNetworkName::SERIAL || !name_.problem.empty())
        throw std::runtime_error(device + ": " + (name_.problem.empty() ? "not a network name" : name_.problem));
    if (!link_.open(name_, ofResolveWithSystem)) throw std::runtime_error(device + ": " + link_.problem());
    // The open() above was the first attempt, so a connecting board counts its second from here.
    nextAttempt_ = Clock::now() + std::chrono::milliseconds(RETRY_MS);
}

std::string TcpLink::describe() const {
    const std::string port = std::to_string(name_.port);
    // A colon in the host marks an IPv6 address; the brackets keep its colons apart from the one
    // before the port.
    const bool six = name_.host.find(':') != std::string::npos;
    const std::string host = six ? "[" + name_.host + "]" : name_.host;
    if (name_.kind == ofNetworkName::LISTEN)
        return "listening on " + (name_.host.empty() ? "every interface, port " + port : host + ":" + port);
    return "connecting to " + host + ":" + port + " (again every second until a host answers)";
}

bool TcpLink::hostConnected() {
    std::vector<std::string> refused;
    ofNetworkLink::State state = link_.step(refused);
    for (const std::string& peer : refused) console_.line("refused a second host from " + peer + " (one host at a time)");
    if (state == ofNetworkLink::UP) {
        // Forgotten once connected, so the same failure after a later hang-up is reported again.
        lastProblem_.clear();
        // The host closed its end or reset the connection: the session ends
        // (readAvailable() still takes what it sent before).
        pollfd p{link_.connectionFd(), POLLIN | POLLRDHUP, 0};
        return !(::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)));
    }
    if (name_.kind == ofNetworkName::CONNECT && (state == ofNetworkLink::FAILED || state == ofNetworkLink::CLOSED)) {
        if (state == ofNetworkLink::FAILED && link_.problem() != lastProblem_) {
            lastProblem_ = link_.problem();
            console_.line("cannot connect to the host: " + lastProblem_ + "; trying again every second");
        }
        const Clock::time_point now = Clock::now();
        // The second runs from the start of an attempt: one that fails after 0.3 s waits 0.7 s
        // more, one that took longer than a second is followed at once.
        if (now >= nextAttempt_) {
            nextAttempt_ = now + std::chrono::milliseconds(RETRY_MS);
            if (!link_.open(name_, ofResolveWithSystem) && link_.problem() != lastProblem_) {
                lastProblem_ = link_.problem();
                console_.line("cannot connect to the host: " + lastProblem_ + "; trying again every second");
            }
        }
    }
    return false;
}

void TcpLink::readAvailable(std::vector<uint8_t>& out) {
    const int fd = link_.connectionFd();
    if (fd < 0) return;
    uint8_t buf[4096];
    // Relies on a non-blocking socket: recv() is repeated until nothing is left, and on a blocking
    // one that last call would wait for the host.
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n > 0) {
            out.insert(out.end(), buf, buf + n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return;  // EAGAIN: nothing more now; 0 or an error: the host has gone
    }
}

size_t TcpLink::write(const uint8_t* data, size_t size) {
    const int fd = link_.connectionFd();
    if (fd < 0) return 0;
    for (;;) {
        // May take fewer bytes than asked, and the count returned says how many. MSG_NOSIGNAL
        // makes a send to a closed connection fail with an error instead of raising SIGPIPE, which
        // by default ends the process.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n >= 0) return size_t(n);
        if (errno != EINTR) return 0;  // full, or the host has gone (seen next turn)
    }
}

void TcpLink::discardUnread() {
    link_.dropConnection();
    // A connecting board waits its second before it tries again.
    nextAttempt_ = Clock::now() + std::chrono::milliseconds(RETRY_MS);
}
