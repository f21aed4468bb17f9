/*
 * Runs a program to its end or to a deadline and drains both of its output pipes meanwhile, since
 * a child whose pipe is full would block in its write. One poll loop serves the output, the
 * deadline and the optional signal. Once both pipes have ended or the deadline has passed, the
 * exit is collected and the times are taken.
 */
#include "RunProgram.h"

#include <chrono>
#include <csignal>

#include <poll.h>
#include <unistd.h>

#include "ChildProcess.h"

// The delay of -1 makes the loop start out as already signalled, so the 0 is never sent.
ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args, int timeoutMs) {
    return runProgramSignalled(program, args, 0, -1, timeoutMs);
}

ProgramResult runProgramSignalled(const std::string& program, const std::vector<std::string>& args, int signal,
                                  int signalAfterMs, int timeoutMs) {
    ChildProcess::Options options;
    options.argv = {program};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.err = ChildProcess::Stream::Pipe;

    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::milliseconds(timeoutMs);
    ChildProcess child(options);

    // Both pipes until the program closes them (it ends), or the deadline.
    ProgramResult result;
    // A pipe that has ended is marked -1 here; poll skips negative descriptors, so the other pipe
    // can still be waited on.
    int fds[2] = {child.stdoutFd(), child.stderrFd()};
    std::string* texts[2] = {&result.out, &result.err};
    bool killed = false;
    const auto signalAt = start + std::chrono::milliseconds(signalAfterMs);
    bool signalled = signalAfterMs < 0;
    std::chrono::steady_clock::time_point sentAt;
    while (fds[0] >= 0 || fds[1] >= 0) {
        const auto now = std::chrono::steady_clock::now();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        if (left.count() <= 0) {
            killed = true;
            break;
        }
        if (!signalled && now >= signalAt) {
            ::kill(child.pid(), signal);
            signalled = true;
            sentAt = now;
        }
        // The cast drops fractions: with 0.4 ms to go it gives 0, and the loop would spin until
        // the signal is due. The added 1 makes poll sleep past that moment.
        const int waitMs =
            signalled ? int(left.count())
                      : int(std::chrono::duration_cast<std::chrono::milliseconds>(signalAt - now).count()) + 1;
        pollfd p[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
        if (poll(p, 2, waitMs) < 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i] < 0 || !(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            const ssize_t n = ::read(fds[i], buf, sizeof buf);
            if (n > 0) texts[i]->append(buf, size_t(n));
            else fds[i] = -1;  // the child's object closes it
        }
    }
    if (killed) child.stop(SIGKILL, 5000);
    else child.waitExit(timeoutMs);
    const auto end = std::chrono::steady_clock::now();
    result.seconds = std::chrono::duration<double>(end - start).count();
    if (signalAfterMs >= 0 && signalled) result.secondsAfterSignal = std::chrono::duration<double>(end - sentAt).count();
    // After a kill the status keeps its initial -1.
    if (!killed) result.exitStatus = child.exitCode();
    return result;
}
