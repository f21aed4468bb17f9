/*
 * Talks to a child process over pipes, with time limits. Output bytes collect in pending, readLine
 * cuts them into lines and records each in seen, and waitFor and finish loop over readLine, so
 * lines they pass over are kept too. Each of these turns its timeout into one steady-clock
 * deadline that all its waits share.
 */
#include "FrameAppProcess.h"

#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace {
constexpr const char* kAppPath = FRAME_TEST_APP;

using Clock = std::chrono::steady_clock;

int msLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Never negative, since poll would take that as no time limit; 0 makes it check once without
    // blocking.
    return left > 0 ? int(left) : 0;
}

ChildProcess::Options appOptions(const std::vector<std::string>& args) {
    ChildProcess::Options options;
    options.argv = {kAppPath};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.in = ChildProcess::Stream::Pipe;
    return options;
}

}  // namespace

FrameAppProcess::FrameAppProcess(const std::vector<std::string>& args) : process(appOptions(args)) {}

std::optional<std::string> FrameAppProcess::readLine(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        auto nl = pending.find('\n');
        // Buffered lines come first, even with no time left or after the output has ended.
        if (nl != std::string::npos) {
            std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            seen.push_back(line);
            return line;
        }
        if (ended) return std::nullopt;
        pollfd p{process.stdoutFd(), POLLIN, 0};
        if (poll(&p, 1, msLeft(deadline)) <= 0) return std::nullopt;
        char buf[4096];
        ssize_t n = read(process.stdoutFd(), buf, sizeof buf);
        if (n <= 0) {
            ended = true;
            continue;
        }
        // A read may end mid-line: "ab\ncd" yields "ab" and leaves "cd" for later bytes to
        // complete.
        pending.append(buf, size_t(n));
    }
}

std::optional<std::string> FrameAppProcess::waitFor(const std::string& want, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (auto line = readLine(std::chrono::milliseconds(msLeft(deadline)))) {
        // Searching from position 0 tests the prefix only: "window" accepts "window 42" but not
        // "windows".
        if (*line == want || line->rfind(want + " ", 0) == 0) return line;
    }
    return std::nullopt;
}

int FrameAppProcess::finish(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    // Draining before the wait keeps the child from blocking on a full pipe.
    while (readLine(std::chrono::milliseconds(msLeft(deadline)))) {
    }
    if (!process.waitExit(msLeft(deadline))) return -1;
    return process.exitCode();
}

void FrameAppProcess::send(const std::string& line) {
    std::string data = line + "\n";
    if (write(process.stdinFd(), data.data(), data.size()) < 0) {
        // The app has gone; the test notices through its output.
    }
}

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }
