/*
 * Runs the program named by CTL_PROGRAM to its end and returns its output, errors, exit status and
 * timing. Both public runners go through one helper, which feeds the child its input, closes that
 * pipe, then polls the two output pipes until both have ended or the deadline passes. A signal, if
 * one was asked for, is sent from inside that same loop.
 */
#include "CtlProgram.h"

#include <chrono>
#include <csignal>
#include <sstream>

#include <poll.h>
#include <unistd.h>

#include "ChildProcess.h"

namespace {

ProgramResult run(const std::vector<std::string>& args, const std::string& input, int interruptAfterMs, int timeoutMs,
                  int signal) {
    ChildProcess::Options options;
    options.argv = {CTL_PROGRAM};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.in = ChildProcess::Stream::Pipe;
    options.err = ChildProcess::Stream::Pipe;

    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::milliseconds(timeoutMs);
    ChildProcess child(options);
    // Small inputs: the pipe holds them whole.
    size_t written = 0;
    while (written < input.size()) {
        const ssize_t n = ::write(child.stdinFd(), input.data() + written, input.size() - written);
        if (n <= 0) break;
        written += size_t(n);
    }
    child.closeStdin();

    const auto interruptAt = start + std::chrono::milliseconds(interruptAfterMs);
    // A negative delay means no signal: the flag starts out true, so the kill below is skipped and
    // poll may wait for all the time left.
    bool interrupted = interruptAfterMs < 0;
    std::chrono::steady_clock::time_point sentAt;
    ProgramResult result;
    int fds[2] = {child.stdoutFd(), child.stderrFd()};
    std::string* texts[2] = {&result.out, &result.err};
    bool killed = false;
    while (fds[0] >= 0 || fds[1] >= 0) {
        const auto now = std::chrono::steady_clock::now();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        if (left.count() <= 0) {
            killed = true;
            break;
        }
        if (!interrupted && now >= interruptAt) {
            ::kill(child.pid(), signal);
            interrupted = true;
            sentAt = now;
        }
        // The cast drops fractions of a millisecond, so with 0.4 ms to go it gives 0 and poll
        // would spin; the added 1 lets it sleep past the moment instead.
        const int waitMs = interrupted ? int(left.count())
                                       : int(std::chrono::duration_cast<std::chrono::milliseconds>(interruptAt - now).count()) + 1;
        // A finished stream keeps its slot with descriptor -1, which poll skips.
        pollfd p[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
        if (poll(p, 2, waitMs) < 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i] < 0 || !(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            const ssize_t n = ::read(fds[i], buf, sizeof buf);
            if (n > 0) texts[i]->append(buf, size_t(n));
            else fds[i] = -1;
        }
    }
    if (killed) child.stop(SIGKILL, 5000);
    else child.waitExit(timeoutMs);
    const auto end = std::chrono::steady_clock::now();
    result.seconds = std::chrono::duration<double>(end - start).count();
    // The delay is tested too because the flag is also true when no signal was asked for, and
    // sentAt was not set then.
    if (interruptAfterMs >= 0 && interrupted) result.secondsAfterSignal = std::chrono::duration<double>(end - sentAt).count();
    if (!killed) result.exitStatus = child.exitCode();
    return result;
}

}  // namespace

ProgramResult runCtl(const std::vector<std::string>& args, const std::string& input, int timeoutMs) {
    return run(args, input, -1, timeoutMs, 0);
}

ProgramResult runCtlInterrupted(const std::vector<std::string>& args, int interruptAfterMs, int timeoutMs, int signal) {
    return run(args, "", interruptAfterMs, timeoutMs, signal);
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}
