/*
 * Runs a program as a child whose standard output and error both go into one in-memory file, so
 * its text can be read during the run and after it, with no pipe to drain. pid_ is positive while
 * the child is still to be reaped. finish() sets it to -1 after reaping, which keeps the
 * destructor from killing a process that has since been given the same number.
 */
#include "MonitorProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <stdexcept>
#include <thread>

MonitorProcess::MonitorProcess(const std::string& path, const std::vector<std::string>& args) {
    // The argument vector is built before the fork: the child may only make
    // async-signal-safe calls.
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    console_ = memfd_create("monitor-console", MFD_CLOEXEC);
    if (console_ < 0) throw std::runtime_error("memfd_create failed");
    started_ = Clock::now();
    pid_ = fork();
    if (pid_ < 0) {
        close(console_);
        throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
        // Only async-signal-safe calls between fork and exec.
        dup2(console_, STDOUT_FILENO);
        // Both descriptors share one file offset, so the two streams land in the order they were
        // written.
        dup2(console_, STDERR_FILENO);
        const int devNull = open("/dev/null", O_RDONLY);
        if (devNull >= 0) dup2(devNull, STDIN_FILENO);
        // Closes console_, devNull and whatever else the test process had open, so the program
        // inherits only the three standard streams.
        close_range(3, UINT_MAX, 0);
        execv(path.c_str(), argv.data());
        // Reached only if execv() failed; _exit() skips the exit handlers and stream buffers
        // copied from the parent.
        _exit(127);
    }
}

MonitorProcess::~MonitorProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    close(console_);
}

int MonitorProcess::finish(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (pid_ > 0) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        // On timeout the child is left running and unreaped: finish() may be called again, and the
        // destructor kills it otherwise.
        if (Clock::now() >= deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

std::string MonitorProcess::output() const {
    std::string text;
    char buf[4096];
    off_t at = 0;
    // pread() keeps its own position, so reading does not move the offset at which the child
    // writes.
    for (ssize_t n; (n = pread(console_, buf, sizeof buf, at)) > 0; at += n) text.append(buf, size_t(n));
    return text;
}
