#pragma once
// ChildProcess: a program the whole-program probe starts and always stops.
//
// The child gets the given arguments and environment additions; its standard
// output goes to a pipe the parent reads (stdoutFd()) or to /dev/null, and a
// further descriptor of the parent can be handed down as descriptor 3. The
// destructor ends a child still running (SIGTERM, then SIGKILL after two
// seconds) and reaps it, so no child outlives the probe, however it ends.

#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/types.h>

class ChildProcess {
public:
    struct Options {
        std::vector<std::string> argv;         // argv[0] is the program's path
        std::vector<std::string> extraEnv;     // "NAME=value", added to ours
        bool captureStdout = false;            // else /dev/null
        int passAsFd3 = -1;                    // parent descriptor given as fd 3
    };

    explicit ChildProcess(const Options& options);  // throws when it cannot start
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    int stdoutFd() const { return stdoutFd_; }

    // Sends `signal` and waits up to `timeoutMs` for the child to end; then
    // exitStatus() and usage() describe it. False if it is still running.
    bool stop(int signal, int timeoutMs);
    // Waits up to `timeoutMs` for the child to end by itself.
    bool waitExit(int timeoutMs);

    bool exited() const { return pid_ < 0; }
    int exitStatus() const { return status_; }      // as from waitpid
    const rusage& usage() const { return usage_; }  // ru_maxrss: peak RSS in KiB

private:
    pid_t pid_ = -1;
    int stdoutFd_ = -1;
    int status_ = 0;
    rusage usage_{};
};

// Seconds of CPU (user + system) that process `pid` has used so far.
double cpuSecondsOf(pid_t pid);
