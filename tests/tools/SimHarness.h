#pragma once
// Test harness for firmata-board-sim: the program as a child process, and a
// host end of its pseudo-terminal.
//
// SimProcess starts the program (a ChildProcess) with its standard output on
// a pipe and collects the lines it prints; the child is killed and reaped
// when the SimProcess goes, so a failing test leaves no process behind. HostLine opens the slave side raw,
// as the monitor's serial port would, and closes it in its destructor.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "HexText.h"

class SimProcess {
public:
    // Starts the simulator with these arguments and waits for its "pty" line
    // (or, on the network, for the first line containing `readyLine`, such
    // as "listening on"; slavePath() is then empty).
    explicit SimProcess(const std::vector<std::string>& args, const std::string& readyLine = "] pty ");
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    const std::string& slavePath() const { return slavePath_; }

    // Waits for a line containing text, after the last line matched before;
    // returns it, or an empty string after timeoutMs.
    std::string waitLine(const std::string& text, int timeoutMs = 5000);

    // Every line printed so far (collects what is there now first).
    const std::vector<std::string>& lines();

    // Sends a signal to the child.
    void signal(int sig) const;

    // Waits for the child to end: its exit status, or -1 if it is still
    // running after timeoutMs (or was ended by a signal).
    int waitExit(int timeoutMs = 5000);

private:
    // Reads what has arrived within timeoutMs; false on time-out or at the
    // end of the output.
    bool readSome(int timeoutMs);

    ChildProcess process_;
    bool ended_ = false;  // the output has ended
    std::string partial_;
    std::vector<std::string> lines_;
    size_t cursor_ = 0;
    std::string slavePath_;
};

class HostLine {
public:
    explicit HostLine(const std::string& path);  // throws if it cannot open path
    ~HostLine() { close(); }
    HostLine(const HostLine&) = delete;
    HostLine& operator=(const HostLine&) = delete;

    void send(const std::vector<uint8_t>& bytes) const;

    // Exactly n bytes, or fewer if timeoutMs passes first.
    std::vector<uint8_t> receive(size_t n, int timeoutMs) const;

    // Sends a version request and returns everything that arrived before its
    // answer (F9 02 05; F9 02 minor for another protocol, e.g. 8), which is
    // taken off the line too. The simulator
    // answers a request after everything it sent before reading it, so this
    // is all it sent until then: "nothing was sent" needs no quiet period.
    // Nothing (no value) if the answer has not come within timeoutMs.
    std::optional<std::vector<uint8_t>> receiveUpToVersion(int timeoutMs = 5000, uint8_t minor = 0x05) const;

    // Everything that arrives during the next ms milliseconds.
    std::vector<uint8_t> receiveFor(int ms) const;

    // Hangs up.
    void close();

private:
    int fd_ = -1;
};

// The raw bytes of the messages the simulator printed, with --trace-bytes,
// from line `from` of `lines` on (each line it prints for a received message
// ends in "  [F4 0D 01]"): what the host sent, in order.
std::vector<uint8_t> tracedBytes(const std::vector<std::string>& lines, size_t from = 0);

using SteadyClock = std::chrono::steady_clock;

// Milliseconds from a to b.
inline double msBetween(SteadyClock::time_point a, SteadyClock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}
