/*
 * Wires each hardware serial port either to a pseudo-terminal or to a partner port, and carries
 * bytes across. The constructor fixes the wiring; shuttle() then empties what the ports sent and
 * feeds what arrives back through SerialPorts::receive(), which sets the arrival times.
 */
#include "SerialLines.h"

#include <firmata-client/ofMessageText.h>

SerialLines::SerialLines(const std::vector<std::pair<int, int>>& loops) {
    for (int port = SerialPorts::kFirstPort; port <= SerialPorts::kLastPort; ++port) {
        Line line;
        line.port = port;
        // A pair is entered from both ends: with 1:2, port 1 gets partner 2, port 2 gets partner 1
        // and port 3 a pty. 0 can mean "no partner" because ports start at 1.
        for (const auto& [a, b] : loops) {
            if (a == port) line.partner = b;
            if (b == port) line.partner = a;
        }
        if (line.partner == 0) line.pty = std::make_unique<PtyLink>();
        lines_.push_back(std::move(line));
    }
}

std::vector<std::string> SerialLines::describe() const {
    std::vector<std::string> out;
    for (const Line& line : lines_) {
        const std::string name = "serial " + std::to_string(line.port) + ": ";
        if (line.pty) out.push_back(name + "pty " + line.pty->slavePath());
        else if (line.partner == line.port) out.push_back(name + "looped back to itself");
        else out.push_back(name + "looped to serial " + std::to_string(line.partner));
    }
    return out;
}

void SerialLines::addPollFds(std::vector<pollfd>& fds) {
    for (Line& line : lines_)
        if (line.pty && line.pty->hostConnected()) fds.push_back({line.pty->fd(), POLLIN, 0});
}

void SerialLines::shuttle(SerialPorts& ports, BoardClock::time_point now, const Console& console) {
    for (Line& line : lines_) {
        // This empties the port's output even when no program holds the pty, so bytes written then
        // are dropped, not kept for a later one.
        const std::vector<uint8_t> sent = ports.transmitted(line.port);
        if (line.pty) {
            const bool connected = line.pty->hostConnected();
            if (connected && !sent.empty()) line.pty->write(sent.data(), sent.size());
            std::vector<uint8_t> typed;
            if (connected) line.pty->readAvailable(typed);
            if (typed.empty()) continue;
            // The device on the pty sends at whatever speed the port listens.
            const std::string lost = ports.receive(line.port, typed, ports.baud(line.port), now);
            console.line("serial " + std::to_string(line.port) + " received " + ofHexBytes(typed) +
                         (lost.empty() ? "" : " (" + lost + ")"));
            continue;
        }
        if (sent.empty()) continue;
        // The sender's speed goes along, and receive() refuses the bytes if the partner listens at
        // another.
        const std::string lost = ports.receive(line.partner, sent, ports.baud(line.port), now);
        if (!lost.empty()) console.line(lost);
    }
}
