#pragma once
// TcpLink: the board's end of the line as a TCP connection, for a host that
// reaches the board over the network.
//
// Two ways round, as real boards do it:
//   listening (--tcp-listen [ADDR:]PORT): the board is the server, as a
//     Wi-Fi board is; it takes one host at a time, and a host that connects
//     while another is on the line is refused (closed at once) and named on
//     the console;
//   connecting (--tcp-connect HOST:PORT): the board connects out to a host
//     that listens, as an Ethernet board set up as a client does, and tries
//     again once a second until it gets through, also after a host hung up.
// The connection is the kit's ofNetworkLink (name parsing, resolving,
// non-blocking connect and accept), so the simulator and the host agree on
// what a network name means.

#include <chrono>
#include <string>

#include <firmata-client/ofNetworkLink.h>

#include "BoardLink.h"
#include "Console.h"

class TcpLink : public BoardLink {
public:
    // Seconds between two connect attempts of a connecting board.
    static constexpr int RETRY_MS = 1000;

    // `device` is a network name (tcp://HOST:PORT or tcp-listen://...).
    // Throws std::runtime_error when it cannot be used (an unknown host, a
    // port in use).
    TcpLink(const std::string& device, const Console& console);

    // "listening on ADDR:PORT" / "connecting to HOST:PORT": for the console.
    std::string describe() const;

    bool hostConnected() override;
    int fd() const override { return link_.connectionFd(); }
    void readAvailable(std::vector<uint8_t>& out) override;
    size_t write(const uint8_t* data, size_t size) override;
    void discardUnread() override;

private:
    using Clock = std::chrono::steady_clock;

    ofNetworkLink link_;
    const Console& console_;
    std::string device_;
    ofNetworkName name_;
    Clock::time_point nextAttempt_{};
    std::string lastProblem_;  // said once until it changes
};
