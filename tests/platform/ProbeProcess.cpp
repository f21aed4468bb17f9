/*
 * Drives a child process through its pipes: output bytes gather in a buffer that is cut into
 * lines, and waiting for a certain line and finishing both loop over that one reader. Each line is
 * handed out once, so callers must wait for lines in the order they are printed.
 */
#include "ProbeProcess.h"

#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace {
constexpr const char* kProbePath = FRAME_PROBE_APP;

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll() takes a negative time-out as "wait forever".
int msLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

ChildProcess::Options probeOptions(const std::vector<std::string>& args) {
    ChildProcess::Options options;
    options.argv = {kProbePath};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.in = ChildProcess::Stream::Pipe;
    return options;
}

}  // namespace

ProbeProcess::ProbeProcess(const std::vector<std::string>& args) : process(probeOptions(args)) {}

std::optional<std::string> ProbeProcess::readLine(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // Buffered lines go out first, even after the deadline or the end of output, since one
        // read can bring several.
        auto nl = pending.find('\n');
        if (nl != std::string::npos) {
            std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            seen.push_back(line);
            return line;
        }
        if (ended) return std::nullopt;
        pollfd p{process.stdoutFd(), POLLIN, 0};
        // A time-out leaves `ended` unset, so a later call can go on reading.
        if (poll(&p, 1, msLeft(deadline)) <= 0) return std::nullopt;
        char buf[4096];
        ssize_t n = read(process.stdoutFd(), buf, sizeof buf);
        if (n <= 0) {
            ended = true;
            continue;
        }
        pending.append(buf, size_t(n));
    }
}

std::optional<std::string> ProbeProcess::waitFor(const std::string& want, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (auto line = readLine(std::chrono::milliseconds(msLeft(deadline)))) {
        // The added space keeps "window" from matching "windows", while "window 42" matches.
        if (*line == want || line->rfind(want + " ", 0) == 0) return line;
    }
    return std::nullopt;
}

int ProbeProcess::finish(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    // Drains the output first, as a child blocked on a full pipe could not exit.
    while (readLine(std::chrono::milliseconds(msLeft(deadline)))) {
    }
    if (!process.waitExit(msLeft(deadline))) return -1;
    return process.exitCode();
}

void ProbeProcess::send(const std::string& line) {
    std::string data = line + "\n";
    if (write(process.stdinFd(), data.data(), data.size()) < 0) {
        // The probe has gone; the test notices through its output.
    }
}

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }
