/*
 * Models the serial ports as queues between protocol messages and the wires. message() opens,
 * closes and writes ports and keeps the list of reads; written bytes wait in sent until
 * transmitted() takes them. Incoming bytes get an arrival time in receive(), move from wire to
 * buffer in settle(), and leave as replies in tick(). nextDue() tells the caller when the next
 * byte arrives.
 */
#include "SerialPorts.h"

#include <algorithm>
#include <cstdio>

#include <firmata-client/firmataProtocol.h>
#include <firmata-client/ofMessageText.h>
#include <firmata-client/ofBoardSerial.h>
#include <firmata-client/ofSevenBit.h>

namespace {
constexpr int kCommandMask = 0x70;
constexpr int kPortMask = 0x0F;
constexpr int kBitsPerByte = 10;  // start, 8 data, stop

// RX and TX pin of each hardware port.
constexpr int kRxPin[] = {0, 19, 17, 15};
constexpr int kTxPin[] = {1, 18, 16, 14};

// An outcome with console text and an empty reply, so nothing goes back to the host.
BoardOutcome ignored(const std::string& what, const std::string& why) { return {what + " ignored: " + why, {}}; }
}  // namespace

void SerialPorts::reset() {
    for (Port& p : ports_) p = Port{};
    readers_.clear();
}

BoardOutcome SerialPorts::message(const std::vector<uint8_t>& d, BoardPins& pins) {
    if (d.size() < 2) return ignored("serial", "no command and port");
    // One byte carries both: 0x31 is command 0x30 for port 1.
    const int command = d[1] & kCommandMask;
    const int port = d[1] & kPortMask;
    std::string what = "serial " + std::to_string(port);
    if (port == 0) return ignored(what, "port 0 carries the protocol");
    if (port > kLastPort) return ignored(what, port >= 8 ? "no software serial on this build" : "no such port");
    Port& p = ports_[size_t(port)];
    switch (command) {
    case SERIAL_CONFIG: {
        if (d.size() < 5) return ignored(what + " open", "needs three bytes of baud rate");
        // Three groups of seven bits, the lowest first: 9600 is 75 * 128 and comes as 00 4B 00.
        // Opening an open port changes its speed but keeps the bytes already queued.
        const long baud = long(ofReadGroups(d, 2, 3));
        if (baud <= 0) return ignored(what + " open", "baud rate 0");
        p.baud = baud;
        pins.takePin(kRxPin[port], MODE_SERIAL);
        pins.takePin(kTxPin[port], MODE_SERIAL);
        return {what + " open at " + std::to_string(baud) + " baud (pins " + std::to_string(kRxPin[port]) + " RX" +
                    std::to_string(port) + ", " + std::to_string(kTxPin[port]) + " TX" + std::to_string(port) + ")",
                {}};
    }
    case SERIAL_WRITE: {
        const std::vector<uint8_t> bytes = ofReadPairs(d, 2);
        what += " write " + (bytes.empty() ? std::string("nothing") : ofHexBytes(bytes));
        if (p.baud == 0) return ignored(what, "port not open");
        p.sent.insert(p.sent.end(), bytes.begin(), bytes.end());
        return {what, {}};
    }
    case SERIAL_READ: {
        if (d.size() < 3) return ignored(what + " read", "no start or stop byte");
        if (d[2] == SERIAL_STOP_READING) {
            auto it = std::find(readers_.begin(), readers_.end(), port);
            if (it == readers_.end()) return {what + " stop reading (was not reading)", {}};
            // Erases a single entry, the first found; the search after it tells whether the port
            // is still read.
            readers_.erase(it);
            const bool still = std::find(readers_.begin(), readers_.end(), port) != readers_.end();
            return {what + " stop reading" + (still ? " (one entry of several removed: still reading)" : ""), {}};
        }
        if (d[2] != SERIAL_READ_CONTINUOUSLY) return ignored(what + " read", "mode " + std::to_string(d[2]));
        if (readers_.size() >= kMaxReaders) return ignored(what + " start reading", "8 reads in the list already");
        const bool again = std::find(readers_.begin(), readers_.end(), port) != readers_.end();
        // A closed port may be entered too: its reads yield nothing until it is opened and bytes
        // arrive.
        readers_.push_back(port);
        return {what + " start reading" + (again ? " (a second entry for the port)" : "") + (p.baud ? "" : " (port not open)"),
                {}};
    }
    case SERIAL_CLOSE:
        // readers_ is left alone, so a port opened again goes on being read without a new start.
        p.baud = 0;
        p.wire.clear();
        p.buffer.clear();
        return {what + " close", {}};
    case SERIAL_FLUSH: return {what + " flush", {}};
    case SERIAL_LISTEN: return ignored(what + " listen", "only for software ports");
    default: break;
    }
    return ignored(what, "unknown command");
}

std::string SerialPorts::receive(int port, const std::vector<uint8_t>& bytes, long baud, BoardClock::time_point now) {
    Port& p = ports_[size_t(port)];
    const std::string what = std::to_string(bytes.size()) + (bytes.size() == 1 ? " byte" : " bytes") + " for serial " +
                             std::to_string(port) + " lost: ";
    // Must come before the division below, which a speed of 0 would break.
    if (p.baud == 0) return what + "port not open";
    if (baud != p.baud) return what + "sent at " + std::to_string(baud) + " baud to a port at " + std::to_string(p.baud);
    const auto byteTime = std::chrono::duration_cast<BoardClock::duration>(
        std::chrono::duration<double>(double(kBitsPerByte) / double(p.baud)));
    // An idle line starts at now, while a busy one queues behind the bytes still coming. At 9600
    // baud a byte takes about 1.04 ms, so three bytes on an idle line arrive after about 1.04,
    // 2.08 and 3.13 ms. lineFree never goes back, which keeps wire in time order, as settle() and
    // nextDue() need.
    if (p.lineFree < now) p.lineFree = now;
    for (uint8_t b : bytes) {
        p.lineFree += byteTime;
        p.wire.push_back({p.lineFree, b});
    }
    return {};
}

std::vector<uint8_t> SerialPorts::transmitted(int port) {
    std::vector<uint8_t> out;
    // The swap leaves sent empty, so each byte is handed over once.
    out.swap(ports_[size_t(port)].sent);
    return out;
}

std::string SerialPorts::settle(int port, BoardClock::time_point now) {
    Port& p = ports_[size_t(port)];
    size_t lost = 0;
    while (!p.wire.empty() && p.wire.front().first <= now) {
        // A full buffer loses the newest bytes: if 70 arrive with nothing read, the first 64 stay
        // and 6 are lost.
        if (p.buffer.size() < kBufferSize) p.buffer.push_back(p.wire.front().second);
        else ++lost;
        p.wire.pop_front();
    }
    if (lost == 0) return {};
    return "serial " + std::to_string(port) + ": " + std::to_string(lost) + " bytes lost, its 64-byte buffer full";
}

void SerialPorts::tick(BoardClock::time_point now, std::vector<BoardOutcome>& out) {
    // Ports without a reader are settled too, so their buffers fill and their losses are told.
    // This runs before any read, so a late call with more than 64 bytes due loses the rest even on
    // a port being read.
    for (int port = kFirstPort; port <= kLastPort; ++port) {
        const std::string lost = settle(port, now);
        if (!lost.empty()) out.push_back({lost, {}});
    }
    for (int port : readers_) {
        Port& p = ports_[size_t(port)];
        // Also skips the second entry of a port listed twice, whose buffer the first has just
        // emptied.
        if (p.buffer.empty()) continue;
        const std::vector<uint8_t> bytes(p.buffer.begin(), p.buffer.end());
        p.buffer.clear();
        std::vector<uint8_t> reply{uint8_t(START_SYSEX), uint8_t(SERIAL_MESSAGE), uint8_t(SERIAL_REPLY | port)};
        // Sysex data must stay below 0x80, so each byte goes as its low seven bits and then its
        // top bit: C1 becomes 41 01.
        ofAppendPairs(reply, bytes);
        reply.push_back(uint8_t(END_SYSEX));
        out.push_back({"serial " + std::to_string(port) + " read " + ofHexBytes(bytes), reply});
    }
}

// The front of each wire is its earliest byte. With nothing on the way the result is
// time_point::max(), which drops out of a caller's std::min.
BoardClock::time_point SerialPorts::nextDue() const {
    auto next = BoardClock::time_point::max();
    for (const Port& p : ports_)
        if (!p.wire.empty()) next = std::min(next, p.wire.front().first);
    return next;
}
