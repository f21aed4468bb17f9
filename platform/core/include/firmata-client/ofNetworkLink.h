#pragma once
// ofNetworkLink: a board reached over TCP instead of a serial cable.
//
// Device names. Two forms name a network link; every other name is a serial
// device (see ofSerial.h):
//
//   tcp://HOST:PORT           connect to a board, or a serial-to-network
//                             server, that listens on HOST:PORT. HOST is a
//                             name, an IPv4 address or an IPv6 address in
//                             brackets ("tcp://[::1]:3030").
//   tcp-listen://[ADDR]:PORT  listen on ADDR:PORT for a board that connects
//                             out. Without ADDR ("tcp-listen://:3030") on
//                             every interface, IPv4 and IPv6; with it only on
//                             that address ("tcp-listen://127.0.0.1:3030").
//
// PORT is a decimal number from 1 to 65535. A name with one of the two
// prefixes and anything wrong after it (no port, a port out of range, an
// empty host for tcp://, an unclosed bracket) parses to a `problem` text that
// says what is wrong; it is never taken for a serial device.
//
// The link. open() makes the endpoint without waiting: a non-blocking
// connect, or a listening socket. step() moves it on, also without waiting,
// and answers whether a board is on the line: the connect has completed, or a
// board has connected to the listening socket (that one peer becomes the
// line). A connect that is refused, fails or has not completed within
// CONNECT_TIMEOUT_MS moves on to the next address the name resolved to, and
// fails when none is left. While a board is on a listening link, the socket
// stays open and every further connection is accepted and closed at once
// (a reset, so the other board sees a refusal rather than a silent line);
// step() names such a peer in `refused`, once for each host while the same
// board stays on the line (a refused board that tries again every second is
// refused each time and named the first time only). Connections are made with
// TCP_NODELAY (Firmata messages are a few bytes each and must not wait to be
// gathered into larger segments) and a send buffer of SEND_BUFFER_BYTES:
// about what a serial driver holds, so that a board that stops reading fills
// the line within seconds and the serial port's queue and stall rules apply
// (ofSerial.h), rather than the system holding megabytes of stale commands.
//
// Names are resolved through an ofResolver, so that tests (and callers that
// must never ask the name server) can give their own. The system's resolver
// (getaddrinfo) answers addresses at once; a host name may take as long as
// the system's name service takes.
//
// The link owns its sockets (RAII): close() and the destructor close them.
// The connection's descriptor (connectionFd()) stays the link's; its owner
// reads and writes it. Not copyable; one thread at a time.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include <sys/socket.h>

// A device name taken apart.
struct ofNetworkName {
    enum Kind {
        SERIAL,   // not a network name: a serial device
        CONNECT,  // tcp://HOST:PORT
        LISTEN,   // tcp-listen://[ADDR]:PORT
    };
    Kind kind = SERIAL;
    std::string host;     // brackets removed; "" for LISTEN on every interface
    int port = 0;
    std::string problem;  // not empty: a network name that cannot be used
};

// Splits `device` as described above. Never resolves anything.
ofNetworkName ofParseNetworkName(const std::string& device);

// One address to connect to or listen on.
struct ofSocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;
};

// Turns host and port into addresses, in the order to try them. `passive`:
// for listening. Returns "" on success, else the problem ("unknown host").
using ofResolver = std::function<std::string(const std::string& host, int port, bool passive,
                                             std::vector<ofSocketAddress>& addresses)>;

// The system's resolver: getaddrinfo, TCP, the system's preferred order.
std::string ofResolveWithSystem(const std::string& host, int port, bool passive,
                                std::vector<ofSocketAddress>& addresses);

// "127.0.0.1:3030", "[::1]:3030": an address as a person reads it.
std::string ofSocketAddressText(const sockaddr* address, socklen_t length);
// The host part of such a text: "127.0.0.1:5000" -> "127.0.0.1",
// "[::1]:5000" -> "[::1]".
std::string ofPeerHost(const std::string& addressText);

class ofNetworkLink {
public:
    // How long one connect attempt may take before the next address is tried.
    static constexpr int CONNECT_TIMEOUT_MS = 3000;
    // The send buffer asked of the system for a connection (it may double it).
    static constexpr int SEND_BUFFER_BYTES = 8192;

    enum State {
        CLOSED,   // nothing open
        WAITING,  // connecting, or listening with no board on the line
        UP,       // a board is on the line: connectionFd() is the line
        FAILED,   // the connect failed on every address (problem() says why)
    };

    ofNetworkLink() = default;
    ~ofNetworkLink() { close(); }
    ofNetworkLink(const ofNetworkLink&) = delete;
    ofNetworkLink& operator=(const ofNetworkLink&) = delete;

    // Resolves `name` (which must have no problem) and starts its endpoint,
    // closing whatever was open. False, with problem() set and nothing open,
    // when the host is unknown or no socket could be made (a port in use).
    bool open(const ofNetworkName& name, const ofResolver& resolve);

    // Moves the endpoint on without waiting (see above) and answers its
    // state. Peers refused since the last call are added to `refused` as
    // address texts.
    State step(std::vector<std::string>& refused);

    State state() const { return state_; }
    const ofNetworkName& name() const { return name_; }
    const std::string& problem() const { return problem_; }
    // The line once UP, else -1.
    int connectionFd() const { return state_ == UP ? connection_ : -1; }
    // The peer's address text once UP.
    const std::string& peer() const { return peer_; }

    // Closes the connection only: a listening link waits for the next board
    // (WAITING), a connecting one is CLOSED until open() is called again.
    void dropConnection();

    // Closes the connection and any listening socket.
    void close();

private:
    bool listen();
    void startConnect();
    void stepConnect();
    void stepListen(std::vector<std::string>& refused);

    ofNetworkName name_;
    State state_ = CLOSED;
    std::string problem_;
    std::vector<ofSocketAddress> addresses_;
    std::size_t nextAddress_ = 0;  // connect: the next address to try
    int listener_ = -1;
    int connection_ = -1;          // connecting or connected socket
    long long connectStartedMs_ = 0;
    std::string peer_;
    // Hosts named as refused since the board on the line connected.
    std::set<std::string> refusedHosts_;
};
