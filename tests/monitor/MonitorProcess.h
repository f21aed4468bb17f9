#pragma once
// MonitorProcess: the real firmata-monitor program, started by a test on the
// test's display.
//
// The program's console output (the serial device listing and any log lines)
// goes to an anonymous in-memory file that output() reads back. The child
// inherits no descriptor of the test beyond its standard streams, so the
// test's pty master and X connection stay the test's alone.
//
// The destructor kills and reaps the process if it is still running, so a
// failing test leaves no window and no open serial link behind.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"

class MonitorProcess {
public:
    using Clock = std::chrono::steady_clock;

    // Starts the program at `path` with the command-line arguments `args`
    // (none: the default device); throws std::runtime_error if it cannot be
    // started.
    explicit MonitorProcess(const std::string& path, const std::vector<std::string>& args = {});
    ~MonitorProcess();
    MonitorProcess(const MonitorProcess&) = delete;
    MonitorProcess& operator=(const MonitorProcess&) = delete;

    pid_t pid() const { return process_.pid(); }

    // When the process was started (just before it was spawned).
    Clock::time_point startedAt() const { return started_; }

    // Waits up to `timeout` for the process to end (it wakes the moment the
    // process ends). Returns its exit status, or -1 if it was ended by a
    // signal or is still running at the deadline.
    int finish(std::chrono::milliseconds timeout);

    // Everything the program has written to standard output and error so far.
    std::string output() const;

private:
    // The console file is opened before the process starts and closed after
    // it has been reaped (members are destroyed in reverse order).
    struct Console {
        int fd = -1;
        Console();
        ~Console();
        Console(const Console&) = delete;
        Console& operator=(const Console&) = delete;
    };
    Console console_;
    Clock::time_point started_;
    ChildProcess process_;
};
