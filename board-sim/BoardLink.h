#pragma once
// BoardLink: the board's end of the line to the host, whatever carries it.
//
// The simulator talks to its host only through this interface, so the board
// behaves the same on a pseudo-terminal (PtyLink) as on a TCP connection
// (TcpLink). A session runs while hostConnected() answers true; everything
// here is non-blocking.

#include <cstddef>
#include <cstdint>
#include <vector>

class BoardLink {
public:
    virtual ~BoardLink() = default;

    // Whether a host is on the line now. May move the link on (a network
    // link accepts or connects here), so it is called once per turn of the
    // simulator's loop.
    virtual bool hostConnected() = 0;

    // A descriptor that becomes readable when the host sends, while a host
    // is connected; the loop sleeps on it.
    virtual int fd() const = 0;

    // Appends every byte the host has sent and not yet been read; never
    // waits. Also drains what a host sent just before it hung up.
    virtual void readAvailable(std::vector<uint8_t>& out) = 0;

    // Writes up to size bytes without waiting; returns how many were taken
    // (0 when the line's buffer is full or the host has gone).
    virtual size_t write(const uint8_t* data, size_t size) = 0;

    // Ends the session after the host hung up: what it left unread is
    // dropped, so the next host does not start with stale output.
    virtual void discardUnread() = 0;
};
