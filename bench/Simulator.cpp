/*
 * Runs the simulator as a child process and goes by what it prints: the constructor turns the
 * options into arguments, reads the child's output through `lines`, and blocks until known lines
 * show that it is up. On a pty it also takes the device path from that output. Later waits use the
 * same reader, and running out of time is an exception.
 */
#include "Simulator.h"

#include <csignal>
#include <fstream>
#include <stdexcept>

using std::chrono::seconds;

namespace {
ChildProcess::Options simulatorOptions(const Simulator::Options& o) {
    ChildProcess::Options options;
    options.argv = {o.program, "--interval", std::to_string(o.intervalMs), "--toggle", std::to_string(o.toggleMs)};
    // An address to listen on wins: when both are set, the link is ignored.
    if (!o.listenOn.empty()) options.argv.insert(options.argv.end(), {"--tcp-listen", o.listenOn});
    else if (!o.link.empty()) options.argv.insert(options.argv.end(), {"--link", o.link});
    return options;
}
}  // namespace

bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

Simulator::Simulator(const Options& o)
    : child_(simulatorOptions(o)), lines(child_.stdoutFd()) {
    LineReader::Line line;
    if (!o.listenOn.empty()) {
        if (!lines.waitFor([](const std::string& s) { return contains(s, "waiting for a host"); }, seconds(5), line))
            throw std::runtime_error("the simulator does not listen on " + o.listenOn);
        // In this mode no pty line is awaited, so pty_ stays empty.
        return;
    }
    if (!lines.waitFor([](const std::string& s) { return contains(s, "] pty "); }, seconds(5), line))
        throw std::runtime_error("the simulator did not start");
    // Skips the six characters of the marker: "[x] pty /dev/pts/4" gives "/dev/pts/4".
    pty_ = line.text.substr(line.text.find("] pty ") + 6);
    // The temporary stream closes at the end of this statement, so the path is written out before
    // the next wait, which may throw.
    if (!o.ptyList.empty()) std::ofstream(o.ptyList, std::ios::app) << pty_ << "\n";
    if (!lines.waitFor([](const std::string& s) { return contains(s, "waiting for a host"); }, seconds(5), line))
        throw std::runtime_error("the simulator did not come up (is " + o.link + " free? are we root?)");
}

// The simulator is stopped (SIGTERM: it removes its link) before `lines` is
// destroyed, whose reader ends at the end of the simulator's output.
Simulator::~Simulator() { child_.stop(SIGTERM, 3000) || child_.stop(SIGKILL, 2000); }

// The first ready frame sends the configuration; pin 48's mode is first.
void Simulator::waitConfigured() { waitForLine("pin 48 mode OUTPUT"); }

void Simulator::waitForLine(const std::string& text) {
    LineReader::Line line;
    if (!lines.waitFor([&](const std::string& s) { return contains(s, text.c_str()); }, seconds(30), line))
        throw std::runtime_error("the simulator never printed \"" + text + "\"");
}
