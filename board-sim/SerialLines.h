#pragma once
// SerialLines: what is wired to the configurable firmware's serial ports 1..3
// on the simulated board: a pseudo-terminal each (a program on its slave is
// the device on that port: what it writes arrives at the port's RX pin, what
// the board writes to the port comes out there), or, with --serial-loop A:B,
// the TX of each of two ports wired to the RX of the other (A:A loops a port
// back to itself). Bytes cross a loop at the sending port's speed; a port at
// another speed loses them.

#include <memory>
#include <utility>
#include <vector>

#include <poll.h>

#include "Console.h"
#include "PtyLink.h"
#include "SerialPorts.h"

class SerialLines {
public:
    // Throws std::runtime_error when a pseudo-terminal cannot be had.
    explicit SerialLines(const std::vector<std::pair<int, int>>& loops);

    // One line per port: its pty's path or the port it is looped to.
    std::vector<std::string> describe() const;
    // The descriptors to wake up on (the ptys a program holds open).
    void addPollFds(std::vector<pollfd>& fds);
    // Moves what came and went by now between the ports and their lines.
    void shuttle(SerialPorts& ports, BoardClock::time_point now, const Console& console);

private:
    struct Line {
        int port = 0;
        std::unique_ptr<PtyLink> pty;  // null: looped
        int partner = 0;               // the port its TX feeds, when looped
    };
    std::vector<Line> lines_;
};
