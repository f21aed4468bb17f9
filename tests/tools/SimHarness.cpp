/*
 * Gives tests both ends of a simulated board: the simulator as a child process whose output is
 * split into lines, and a raw host on its pseudo-terminal. The simulator's output passes through
 * one reader that fills a shared list of lines, and waiting for a line moves a cursor along that
 * list. The host side is non-blocking, and its timed reads measure what is left of one deadline
 * before each poll.
 */
#include "SimHarness.h"

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <csignal>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {
// Zero or less means the deadline has passed; a last fraction of a millisecond already counts as
// 0.
long msLeft(SteadyClock::time_point deadline) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
}
}  // namespace

namespace {
ChildProcess::Options simOptions(const std::vector<std::string>& args) {
    ChildProcess::Options options;
    options.argv = {BOARD_SIM_PROGRAM};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    return options;
}
}  // namespace

SimProcess::SimProcess(const std::vector<std::string>& args, const std::string& readyLine)
    : process_(simOptions(args)) {
    std::string line = waitLine(readyLine);
    // The path is the last word of the ready line: one ending in "] pty /dev/pts/5" gives
    // "/dev/pts/5". After a time-out, or with another ready line, no path is set.
    if (!line.empty() && readyLine == "] pty ") slavePath_ = line.substr(line.rfind(' ') + 1);
}

// True means that bytes came, not that a line is complete. An end or error of the pipe sets
// ended_, after which nothing more is read.
bool SimProcess::readSome(int timeoutMs) {
    if (ended_) return false;
    pollfd p{process_.stdoutFd(), POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    char buf[4096];
    ssize_t n = ::read(process_.stdoutFd(), buf, sizeof buf);
    if (n <= 0) {
        ended_ = true;
        return false;
    }
    partial_.append(buf, size_t(n));
    // One read may hold several lines or part of one: "ab\ncd" adds "ab" and keeps "cd" until its
    // newline arrives.
    for (size_t end; (end = partial_.find('\n')) != std::string::npos;) {
        lines_.push_back(partial_.substr(0, end));
        partial_.erase(0, end + 1);
    }
    return true;
}

// Takes in what is already waiting, without blocking. The cursor stays put, so waitLine can still
// find these lines.
const std::vector<std::string>& SimProcess::lines() {
    while (readSome(0)) {
    }
    return lines_;
}

// Each call searches on from just after the previous match, and lines passed over are not looked
// at again. Calls must therefore follow the order of the output. An empty result means time-out.
std::string SimProcess::waitLine(const std::string& text, int timeoutMs) {
    auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        for (; cursor_ < lines_.size(); ++cursor_) {
            if (lines_[cursor_].find(text) != std::string::npos) return lines_[cursor_++];
        }
        long left = msLeft(deadline);
        if (left <= 0) return {};
        readSome(int(left));
    }
}

void SimProcess::signal(int sig) const { kill(process_.pid(), sig); }

std::vector<uint8_t> tracedBytes(const std::vector<std::string>& lines, size_t from) {
    std::vector<uint8_t> bytes;
    for (size_t i = from; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const size_t open = line.rfind("  [");
        if (open == std::string::npos || line.back() != ']') continue;
        // Each byte takes two hex digits and a separator, hence steps of 3: "  [F4 30]" gives F4
        // and 30, and the closing bracket ends the loop.
        for (size_t at = open + 3; at + 1 < line.size(); at += 3)
            bytes.push_back(uint8_t(std::stoi(line.substr(at, 2), nullptr, 16)));
    }
    return bytes;
}


int SimProcess::waitExit(int timeoutMs) {
    // The output ends when the simulator does; read it to its end first, so
    // the pipe never fills while we wait.
    auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    while (!ended_ && msLeft(deadline) > 0) readSome(int(msLeft(deadline)));
    const long left = msLeft(deadline);
    // One deadline covers both the reading and this wait; -1 tells that the exit did not come in
    // time.
    if (!process_.waitExit(left > 0 ? int(left) : 0)) return -1;
    return process_.exitCode();
}

HostLine::HostLine(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error("cannot open " + path);
    termios t{};
    tcgetattr(fd_, &t);
    // Without raw mode the terminal would hold input back until a newline, echo it and translate
    // some bytes, which would spoil a binary protocol.
    cfmakeraw(&t);
    tcsetattr(fd_, TCSANOW, &t);
}

void HostLine::send(const std::vector<uint8_t>& bytes) const {
    size_t done = 0;
    // A write may take only part of the bytes. When the line is full, it pauses 5 ms and goes on
    // from where it stopped.
    while (done < bytes.size()) {
        ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) done += size_t(n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR) throw std::runtime_error("write to the slave failed");
        else ::poll(nullptr, 0, 5);
    }
}

// Never takes more than n bytes, so later ones stay on the line for the next call. A shorter
// result means the time ran out.
std::vector<uint8_t> HostLine::receive(size_t n, int timeoutMs) const {
    std::vector<uint8_t> out;
    auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    while (out.size() < n) {
        uint8_t buf[4096];
        ssize_t r = ::read(fd_, buf, std::min(sizeof buf, n - out.size()));
        if (r > 0) {
            out.insert(out.end(), buf, buf + r);
            continue;
        }
        long left = msLeft(deadline);
        if (left <= 0) break;
        pollfd p{fd_, POLLIN, 0};
        ::poll(&p, 1, int(left));
    }
    return out;
}

// Asks for the version and returns what came before the answer: E3 7F 07 F9 02 05 with minor 5
// gives E3 7F 07. On a time-out the bytes read so far are dropped.
std::optional<std::vector<uint8_t>> HostLine::receiveUpToVersion(int timeoutMs, uint8_t minor) const {
    const std::vector<uint8_t> answer{0xF9, 0x02, minor};
    send({0xF9});
    std::vector<uint8_t> out;
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    // 0xF9 is a status byte: inside anything else on the line it cannot occur.
    while (out.size() < answer.size() || !std::equal(answer.begin(), answer.end(), out.end() - 3)) {
        const long left = msLeft(deadline);
        // Reading byte by byte leaves whatever follows the answer on the line.
        const std::vector<uint8_t> b = left > 0 ? receive(1, int(left)) : std::vector<uint8_t>{};
        if (b.empty()) return std::nullopt;
        out.push_back(b[0]);
    }
    out.resize(out.size() - answer.size());
    return out;
}

// Listens for the whole time even after bytes have come, so an empty result shows that the line
// stayed quiet.
std::vector<uint8_t> HostLine::receiveFor(int ms) const {
    std::vector<uint8_t> out;
    auto deadline = SteadyClock::now() + std::chrono::milliseconds(ms);
    for (long left; (left = msLeft(deadline)) > 0;) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, int(left)) <= 0) continue;
        uint8_t buf[4096];
        ssize_t r = ::read(fd_, buf, sizeof buf);
        if (r > 0) out.insert(out.end(), buf, buf + r);
    }
    return out;
}

void HostLine::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}
