#pragma once
// PtyLink: the board's end of the serial line, a pseudo-terminal master.
//
// The host (the monitor, or a test) opens the slave side by its path as if it
// were a serial device. The slave is put in raw mode before anyone can open
// it, so bytes pass unchanged and nothing is echoed.
//
// Whether a host is connected is read from the master: on Linux it reports
// POLLHUP while no descriptor of the slave is open (once the slave has been
// opened at least once, which the constructor does to set raw mode). So
// hostConnected() is false before the first host and after a hang-up.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "BoardLink.h"

class PtyLink : public BoardLink {
public:
    PtyLink();  // throws std::runtime_error when no pseudo-terminal can be had
    ~PtyLink();
    PtyLink(const PtyLink&) = delete;
    PtyLink& operator=(const PtyLink&) = delete;

    const std::string& slavePath() const { return slavePath_; }
    int fd() const override { return master_; }

    // True while some process holds the slave open.
    bool hostConnected() override;

    void readAvailable(std::vector<uint8_t>& out) override;
    size_t write(const uint8_t* data, size_t size) override;

    // Drops bytes sent to a host that hung up before reading them. Call only
    // while no host is connected: it opens the slave for a moment.
    void discardUnread() override;

private:
    int master_ = -1;
    std::string slavePath_;
};
