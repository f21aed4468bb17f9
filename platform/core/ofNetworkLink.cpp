/*
 * Carries a board's line over TCP, either by connecting out or by listening. ofParseNetworkName()
 * splits a device name into kind, host and port; open() turns those into addresses and starts a
 * connect or a listener. The owner then calls step() repeatedly, which moves state_ on without
 * waiting. A connecting link works through addresses_ by nextAddress_ until one answers or none is
 * left, while a listening link holds one connection and refuses others. dropConnection() gives up
 * the connection but keeps a listener; close() gives up both.
 */
#include <firmata-client/ofNetworkLink.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

namespace {

const std::string CONNECT_PREFIX = "tcp://";
const std::string LISTEN_PREFIX = "tcp-listen://";

// compare() stops at the end of a shorter text, so a name shorter than the prefix is simply
// unequal.
bool startsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// A steady clock keeps the connect time-out right when the wall clock is changed.
long long nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The port from its text, or a problem.
std::string parsePort(const std::string& text, int& port) {
    if (text.empty()) return "no port (the name ends in :PORT, 1 to 65535)";
    // Digits only, and at most five of them, means stoi() cannot throw; "99999" passes here and
    // fails the range test below.
    if (text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return "port " + text + " is not a number from 1 to 65535";
    const int value = std::stoi(text);
    if (value < 1 || value > 65535) return "port " + text + " is outside 1 to 65535";
    port = value;
    return "";
}

// A connection as the line: small messages go out at once, and the system
// holds back about as much as a serial driver does, so that a board that
// stops reading shows in the port's queue and its stall clock instead of
// piling up minutes of stale commands in the kernel.
void tuneConnection(int fd) {
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    const int sendBuffer = ofNetworkLink::SEND_BUFFER_BYTES;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
}

// Closes a connection so that the peer sees a reset at once.
void refuse(int fd) {
    // Lingering switched on with a time of 0 makes close() drop unsent data and send a reset
    // instead of an orderly end.
    const linger abort{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(fd);
}

// Takes the descriptor by reference and sets it to -1, so closing twice cannot hit a number the
// system has since given to something else.
void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// The address of every interface: IPv6 taking IPv4 too, then IPv4 alone for
// a system without IPv6.
std::vector<ofSocketAddress> everyInterface(int port) {
    // The order matters: listen() keeps the first address that works, so IPv4 alone is tried only
    // after the IPv6 socket has failed.
    std::vector<ofSocketAddress> out(2);
    sockaddr_in6 six{};
    six.sin6_family = AF_INET6;
    six.sin6_addr = in6addr_any;
    six.sin6_port = htons(uint16_t(port));
    std::memcpy(&out[0].storage, &six, sizeof six);
    out[0].length = sizeof six;
    sockaddr_in four{};
    four.sin_family = AF_INET;
    four.sin_addr.s_addr = htonl(INADDR_ANY);
    four.sin_port = htons(uint16_t(port));
    std::memcpy(&out[1].storage, &four, sizeof four);
    out[1].length = sizeof four;
    return out;
}

}  // namespace

// The kind is set as soon as a prefix matches, so a malformed network name comes back with its
// kind and a problem, not as a local device. The port is parsed last, which means a host fault is
// reported before a port fault.
ofNetworkName ofParseNetworkName(const std::string& device) {
    ofNetworkName name;
    std::string rest;
    if (startsWith(device, CONNECT_PREFIX)) {
        name.kind = ofNetworkName::CONNECT;
        rest = device.substr(CONNECT_PREFIX.size());
    } else if (startsWith(device, LISTEN_PREFIX)) {
        name.kind = ofNetworkName::LISTEN;
        rest = device.substr(LISTEN_PREFIX.size());
    } else {
        return name;
    }

    std::string portText;
    if (!rest.empty() && rest[0] == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string::npos) {
            name.problem = "no ] after the IPv6 address";
            return name;
        }
        // In "[::1]:3030" the bracket closes at index 4, so the host is the 3 characters from
        // index 1, "::1", and the port text starts at index 6.
        name.host = rest.substr(1, close - 1);
        if (name.host.empty()) {
            name.problem = "no address between [ and ]";
            return name;
        }
        if (close + 1 >= rest.size() || rest[close + 1] != ':') {
            name.problem = "no port (the name ends in :PORT, 1 to 65535)";
            return name;
        }
        portText = rest.substr(close + 2);
    } else {
        const std::size_t colon = rest.find(':');
        if (colon == std::string::npos) {
            name.problem = "no port (the name ends in :PORT, 1 to 65535)";
            return name;
        }
        // With a second colon, as in "::1:3030", nothing tells where the address ends and the port
        // begins.
        if (rest.find(':', colon + 1) != std::string::npos) {
            name.problem = "an IPv6 address goes in brackets, as in [::1]:PORT";
            return name;
        }
        name.host = rest.substr(0, colon);
        portText = rest.substr(colon + 1);
    }
    // A listening name may leave the host out; open() then takes every interface.
    if (name.kind == ofNetworkName::CONNECT && name.host.empty()) {
        name.problem = "no host (the name is tcp://HOST:PORT)";
        return name;
    }
    name.problem = parsePort(portText, name.port);
    return name;
}

// Returns the problem, or an empty text on success, and appends what it found to `addresses`. The
// lookup can block the calling thread while the system asks a name server.
std::string ofResolveWithSystem(const std::string& host, int port, bool passive,
                                std::vector<ofSocketAddress>& addresses) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type, the system would list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_NUMERICSERV | (passive ? AI_PASSIVE : 0);
    addrinfo* found = nullptr;
    const int status = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (status != 0) {
        // These codes say the name leads to no address. Others, such as a temporary name server
        // failure, keep the system's own wording.
        if (status == EAI_NONAME || status == EAI_NODATA || status == EAI_FAIL) return "unknown host " + host;
        return "cannot resolve " + host + ": " + gai_strerror(status);
    }
    for (addrinfo* a = found; a; a = a->ai_next) {
        ofSocketAddress address;
        std::memcpy(&address.storage, a->ai_addr, a->ai_addrlen);
        address.length = a->ai_addrlen;
        addresses.push_back(address);
    }
    freeaddrinfo(found);
    return addresses.empty() ? "unknown host " + host : "";
}

// Cuts at the last colon, so "[::1]:5000" gives "[::1]". The port has to go because a peer usually
// comes from a different one on each try.
std::string ofPeerHost(const std::string& addressText) {
    const std::size_t colon = addressText.rfind(':');
    return colon == std::string::npos ? addressText : addressText.substr(0, colon);
}

std::string ofSocketAddressText(const sockaddr* address, socklen_t length) {
    char host[INET6_ADDRSTRLEN] = "?";
    if (address->sa_family == AF_INET6 && length >= socklen_t(sizeof(sockaddr_in6))) {
        const auto* six = reinterpret_cast<const sockaddr_in6*>(address);
        // An IPv4 peer on a socket that takes both shows as ::ffff:a.b.c.d.
        if (IN6_IS_ADDR_V4MAPPED(&six->sin6_addr)) {
            // The IPv4 address is the last 4 of the 16 bytes. Showing it plainly gives a peer the
            // same text on either kind of listener.
            inet_ntop(AF_INET, &six->sin6_addr.s6_addr[12], host, sizeof host);
            return std::string(host) + ":" + std::to_string(ntohs(six->sin6_port));
        }
        inet_ntop(AF_INET6, &six->sin6_addr, host, sizeof host);
        return "[" + std::string(host) + "]:" + std::to_string(ntohs(six->sin6_port));
    }
    if (address->sa_family == AF_INET && length >= socklen_t(sizeof(sockaddr_in))) {
        const auto* four = reinterpret_cast<const sockaddr_in*>(address);
        inet_ntop(AF_INET, &four->sin_addr, host, sizeof host);
        return std::string(host) + ":" + std::to_string(ntohs(four->sin_port));
    }
    return "?";
}

// Returns false when the name cannot be resolved or no address can be listened on, with the reason
// in problem_. An earlier link is closed first, and since close() leaves the address list and
// problem_ alone, they are reset here.
bool ofNetworkLink::open(const ofNetworkName& name, const ofResolver& resolve) {
    close();
    name_ = name;
    problem_.clear();
    addresses_.clear();
    nextAddress_ = 0;
    if (name.kind == ofNetworkName::LISTEN && name.host.empty()) {
        addresses_ = everyInterface(name.port);
    } else {
        problem_ = resolve(name.host, name.port, name.kind == ofNetworkName::LISTEN, addresses_);
        // Covers a resolver that reports neither a problem nor an address.
        if (problem_.empty() && addresses_.empty()) problem_ = "unknown host " + name.host;
        if (!problem_.empty()) return false;
    }
    if (name.kind == ofNetworkName::LISTEN) return listen();
    state_ = WAITING;
    startConnect();
    // A connect that failed at once on every address is still an endpoint
    // that was made: step() reports the failure, as it would a later one.
    return true;
}

bool ofNetworkLink::listen() {
    std::string lastError = "no address";
    for (const ofSocketAddress& a : addresses_) {
        const auto* address = reinterpret_cast<const sockaddr*>(&a.storage);
        // Non-blocking, so that accepting in stepListen() returns at once when nobody is waiting.
        const int fd = ::socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            lastError = std::strerror(errno);
            continue;
        }
        const int on = 1, off = 0;
        // A listener started again at once must not wait for the old
        // connections' TIME_WAIT to end.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // Switched off explicitly because the system's default may be to take IPv6 peers only.
        if (address->sa_family == AF_INET6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
        if (::bind(fd, address, a.length) == 0 && ::listen(fd, 4) == 0) {
            listener_ = fd;
            state_ = WAITING;
            return true;
        }
        // The text is built before the socket is closed, since closing may change errno.
        lastError = "cannot listen on " + ofSocketAddressText(address, a.length) + ": " + std::strerror(errno);
        ::close(fd);
    }
    problem_ = lastError;
    return false;
}

// Ends in one of three ways: UP if the connect finished at once, still WAITING with a connect
// under way, or FAILED once the addresses run out. nextAddress_ moves on before each attempt, so a
// later call carries on with the following address.
void ofNetworkLink::startConnect() {
    while (nextAddress_ < addresses_.size()) {
        const ofSocketAddress& a = addresses_[nextAddress_++];
        const auto* address = reinterpret_cast<const sockaddr*>(&a.storage);
        connection_ = ::socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (connection_ < 0) {
            problem_ = std::strerror(errno);
            continue;
        }
        peer_ = ofSocketAddressText(address, a.length);
        int status;
        do {
            status = ::connect(connection_, address, a.length);
        } while (status != 0 && errno == EINTR);
        if (status == 0) {
            tuneConnection(connection_);
            state_ = UP;
            return;
        }
        if (errno == EINPROGRESS) {
            // The clock starts anew for each address, so a host with three silent addresses takes
            // three time-outs to fail.
            connectStartedMs_ = nowMs();
            return;
        }
        problem_ = std::strerror(errno);
        closeFd(connection_);
    }
    state_ = FAILED;
    if (problem_.empty()) problem_ = "no address";
}

// Polls with a time-out of 0, so a connect still under way costs the caller no waiting.
void ofNetworkLink::stepConnect() {
    pollfd p{connection_, POLLOUT, 0};
    if (::poll(&p, 1, 0) > 0) {
        int error = 0;
        socklen_t length = sizeof error;
        // A ready socket only means that the connect has ended; SO_ERROR tells whether it
        // succeeded.
        getsockopt(connection_, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error == 0) {
            tuneConnection(connection_);
            state_ = UP;
            return;
        }
        problem_ = std::strerror(error);
    } else if (nowMs() - connectStartedMs_ > CONNECT_TIMEOUT_MS) {
        problem_ = "no answer within " + std::to_string(CONNECT_TIMEOUT_MS / 1000) + " s";
    } else {
        return;
    }
    // Both failures arrive here. The socket is closed first because startConnect() overwrites
    // connection_.
    closeFd(connection_);
    startConnect();
}

// Takes everybody waiting in one call: with three peers queued and the line free, the first gets
// it and the other two are refused at once.
void ofNetworkLink::stepListen(std::vector<std::string>& refused) {
    for (;;) {
        sockaddr_storage from{};
        socklen_t length = sizeof from;
        const int fd = ::accept4(listener_, reinterpret_cast<sockaddr*>(&from), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // The peer gave up before it was accepted, or a signal came in; the next one may still
            // be waiting.
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;  // EAGAIN: nobody (else) is waiting
        }
        const std::string text = ofSocketAddressText(reinterpret_cast<sockaddr*>(&from), length);
        if (state_ == UP) {
            refuse(fd);
            // A board that is refused usually tries again, every second or
            // so: its host is named the first time only, until the board on
            // the line changes.
            if (refusedHosts_.insert(ofPeerHost(text)).second) refused.push_back(text);
            continue;
        }
        tuneConnection(fd);
        connection_ = fd;
        peer_ = text;
        refusedHosts_.clear();
        state_ = UP;
    }
}

// A listener is stepped even while UP, so that newcomers are refused instead of left hanging in
// its queue. An established connection is not examined here: the state stays UP until the owner
// calls dropConnection() or close().
ofNetworkLink::State ofNetworkLink::step(std::vector<std::string>& refused) {
    if (name_.kind == ofNetworkName::LISTEN && listener_ >= 0) stepListen(refused);
    else if (state_ == WAITING) stepConnect();
    return state_;
}

void ofNetworkLink::dropConnection() {
    closeFd(connection_);
    peer_.clear();
    refusedHosts_.clear();
    // A listening link goes back to waiting for the next board; a connecting one does not dial
    // again until open() is called.
    state_ = listener_ >= 0 ? WAITING : CLOSED;
}

// Leaves problem_ in place, so the reason for a failure can still be read after closing.
void ofNetworkLink::close() {
    closeFd(connection_);
    closeFd(listener_);
    state_ = CLOSED;
    peer_.clear();
    refusedHosts_.clear();
}
