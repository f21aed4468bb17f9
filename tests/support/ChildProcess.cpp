/*
 * Starts a program with posix_spawn and tracks it until it is reaped. The constructor queues the
 * descriptor actions, spawns, then opens a pidfd and keeps our pipe ends. Each wait ends in
 * reap(), which sets pid_ to -1, and exited() reads that as "ended". The destructor goes through
 * stop() and waitExit() before it closes the descriptors.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Resetting fd to -1 makes a second call harmless, as when closeStdin() is followed by the
// destructor.
void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// The pipe ends of one stream: the child's end is dup'ed into place by the
// spawn and closed here afterwards, ours is kept.
struct StreamPipe {
    int child = -1;
    int ours = -1;
    // Runs on success and on a throw. If the child's write end stayed open here, a reader of our
    // end would never see end of file.
    ~StreamPipe() {
        closeFd(child);
        closeFd(ours);
    }
};

void setUp(posix_spawn_file_actions_t& actions, ChildProcess::Stream stream, int target, bool childReads,
           StreamPipe& pipeEnds) {
    switch (stream) {
    case ChildProcess::Stream::Inherit:
        return;
    case ChildProcess::Stream::Null:
        posix_spawn_file_actions_addopen(&actions, target, "/dev/null", childReads ? O_RDONLY : O_WRONLY, 0);
        return;
    case ChildProcess::Stream::Pipe: {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        pipeEnds.child = childReads ? fds[0] : fds[1];
        pipeEnds.ours = childReads ? fds[1] : fds[0];
        // The copy made by dup2 lacks O_CLOEXEC, so it survives the exec while both original ends
        // close.
        posix_spawn_file_actions_adddup2(&actions, pipeEnds.child, target);
        return;
    }
    }
}

}  // namespace

ChildProcess::ChildProcess(const Options& options) : graceMs_(options.graceMs) {
    if (options.argv.empty()) throw std::runtime_error("no program to start");
    StreamPipe in, out, err;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    try {
        setUp(actions, options.in, STDIN_FILENO, true, in);
        if (options.consoleFd >= 0) {
            posix_spawn_file_actions_adddup2(&actions, options.consoleFd, STDOUT_FILENO);
            posix_spawn_file_actions_adddup2(&actions, options.consoleFd, STDERR_FILENO);
        } else {
            setUp(actions, options.out, STDOUT_FILENO, false, out);
            setUp(actions, options.err, STDERR_FILENO, false, err);
        }
    } catch (...) {
        posix_spawn_file_actions_destroy(&actions);
        throw;
    }
    // Actions run in the order added. This follows the standard streams because one of their
    // source descriptors may itself be number 3.
    if (options.passAsFd3 >= 0) posix_spawn_file_actions_adddup2(&actions, options.passAsFd3, 3);
    // Descriptors the owner opened without close-on-exec (a pty master, an
    // X connection) stay the owner's alone.
    posix_spawn_file_actions_addclosefrom_np(&actions, options.passAsFd3 >= 0 ? 4 : 3);

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.insert(env.end(), options.extraEnv.begin(), options.extraEnv.end());
    std::vector<char*> argv, envp;
    for (const std::string& a : options.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // env must be complete by now: growing it could move the strings these pointers refer to.
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " + options.argv[0] + ": " + std::strerror(rc));
    }
    // A descriptor that becomes readable when the process ends. Without it
    // (a kernel before 5.3) waiting falls back to short naps.
    pidFd_ = int(syscall(SYS_pidfd_open, pid_, 0));
    // The swap leaves -1 in in.ours, so the StreamPipe destructor does not close the end we keep.
    std::swap(in_, in.ours);
    std::swap(out_, out.ours);
    std::swap(err_, err.ours);
    // A child that has already gone must not end its owner through SIGPIPE
    // when we write to its standard input.
    if (in_ >= 0) std::signal(SIGPIPE, SIG_IGN);
}

ChildProcess::~ChildProcess() {
    if (!exited()) {
        if (graceMs_ <= 0 || !stop(SIGTERM, graceMs_)) stop(SIGKILL, 5000);
    }
    closeFd(in_);
    closeFd(out_);
    closeFd(err_);
    closeFd(pidFd_);
}

void ChildProcess::closeStdin() { closeFd(in_); }

bool ChildProcess::reap(int timeoutMs) {
    const int flags = timeoutMs < 0 ? 0 : WNOHANG;
    const pid_t r = wait4(pid_, &status_, flags, &usage_);
    // ECHILD means there is no child left to wait for; it counts as ended, with no status
    // collected.
    if (r == pid_ || (r < 0 && errno == ECHILD)) {
        pid_ = -1;
        return true;
    }
    return false;
}

bool ChildProcess::waitExit(int timeoutMs) {
    if (exited()) return true;
    if (reap(0)) return true;
    if (pidFd_ >= 0) {
        pollfd p{pidFd_, POLLIN, 0};
        int rc;
        while ((rc = ::poll(&p, 1, timeoutMs)) < 0 && errno == EINTR) {
        }
        // The process has ended once poll reports it, so the blocking reap does not wait long.
        return rc > 0 && reap(-1);
    }
    for (int waited = 0; waited < timeoutMs; waited += 5) {
        ::poll(nullptr, 0, 5);
        if (reap(0)) return true;
    }
    return reap(0);
}

bool ChildProcess::stop(int signal, int timeoutMs) {
    // Needed before kill: with pid_ at -1 the signal would go to every process we may signal.
    if (exited()) return true;
    kill(pid_, signal);
    return waitExit(timeoutMs);
}

int ChildProcess::exitCode() const {
    // An uncollected status_ of -1 has low bits 0x7f, so WIFEXITED is false.
    if (!exited() || !WIFEXITED(status_)) return -1;
    return WEXITSTATUS(status_);
}
