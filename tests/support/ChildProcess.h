#pragma once
// ChildProcess: a program that a test or a benchmark starts, and always
// stops.
//
// The child gets the arguments given, our environment plus any additions,
// and for each of its standard streams our own, /dev/null or a pipe to us
// (stdinFd(), stdoutFd(), stderrFd()); a further descriptor of ours can be
// handed down as its descriptor 3, and its standard output and error can
// both go to one descriptor of ours (a console file the owner reads back).
// No other descriptor of ours leaks into it: everything above its standard
// streams (and descriptor 3 when given) is closed in the child, close-on-exec
// or not. The destructor ends a child still running
// (SIGKILL, or SIGTERM first with a grace period) and reaps it, so no child
// outlives its owner however a test ends.
//
// Waiting is clock-free: waitExit() sleeps in poll() on a descriptor of the
// process itself, which becomes readable the moment it ends, and a time-out
// only bounds the wait.

#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/types.h>

class ChildProcess {
public:
    enum class Stream { Inherit, Null, Pipe };

    struct Options {
        std::vector<std::string> argv;      // argv[0] is the program's path
        std::vector<std::string> extraEnv;  // "NAME=value", added to ours
        Stream in = Stream::Null;
        Stream out = Stream::Pipe;
        Stream err = Stream::Inherit;
        int passAsFd3 = -1;  // a descriptor of ours given to the child as 3
        int consoleFd = -1;  // when set: the child's standard output and error
                             // both go to this descriptor (out and err unused)
        int graceMs = 0;     // destructor: SIGTERM and this long before SIGKILL
    };

    explicit ChildProcess(const Options& options);  // throws std::runtime_error
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // Our ends of the pipes (-1 for a stream that is not a pipe).
    int stdinFd() const { return in_; }
    int stdoutFd() const { return out_; }
    int stderrFd() const { return err_; }
    // Closes our end of the child's standard input (it then reads end of file).
    void closeStdin();

    // Waits up to `timeoutMs` for the child to end by itself; true when it
    // has ended (then exitStatus() and usage() describe it).
    bool waitExit(int timeoutMs);
    // Sends `signal`, then waits as waitExit().
    bool stop(int signal, int timeoutMs);

    bool exited() const { return pid_ < 0; }
    int exitStatus() const { return status_; }  // as from waitpid
    // The exit code, or -1 while running or when ended by a signal.
    int exitCode() const;
    const rusage& usage() const { return usage_; }  // ru_maxrss: peak RSS in KiB

private:
    bool reap(int timeoutMs);

    pid_t pid_ = -1;
    int pidFd_ = -1;
    int in_ = -1;
    int out_ = -1;
    int err_ = -1;
    int graceMs_ = 0;
    int status_ = -1;
    rusage usage_{};
};
