#pragma once
// StopSignals: the signals that ask a program to stop (SIGINT, that is
// Ctrl-C, and SIGTERM; SIGHUP too for a program that asks) as something its
// loop looks at, so that it leaves through the normal path: reporting
// switched off again, the capture closed, the port's settings restored,
// every destructor run (a symlink removed).
//
// The constructor blocks the signals and opens a signalfd for them; no
// handler and no global flag are involved. A console loop asks stopped()
// (BoardWait.h does, at every pump); a loop that polls descriptors puts
// fd() in its poll set. The signals stay blocked for the rest of the
// process, also after the destructor: the process is on its way out, and
// unblocking would let a late SIGTERM kill it before the remaining
// destructors run. One per process.

#include <string>

class StopSignals {
public:
    enum class HangUp {
        Ignored,  // SIGHUP keeps its default action
        Stops,    // SIGHUP stops like the other two (a program without a terminal)
    };

    explicit StopSignals(HangUp hangUp = HangUp::Ignored);  // throws std::runtime_error if signalfd fails
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Readable while a signal is pending that stopped() has not taken.
    int fd() const { return fd_; }

    // Whether a stop signal has arrived since the last clear(). Never waits.
    bool stopped();
    // The name of the first signal since the last clear() ("SIGINT",
    // "SIGTERM", "SIGHUP"), or an empty string while none arrived.
    std::string signalName();
    // Forgets the signals that arrived (a shell, before each command).
    void clear();

private:
    // Takes the pending signals into first_.
    void take();

    int fd_ = -1;
    int first_ = 0;  // the first signal number since clear(); 0: none
};
