/*
 * Starts a program with posix_spawn, collects its exit by polling wait4, and reads a process's CPU
 * time from /proc. pid_ carries the state: it holds the child's id until the child is reaped, then
 * becomes -1, which exited() tests. The reaping wait4 call also fills status_ and usage_, so they
 * describe the child only once waitExit() or stop() has returned true.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

ChildProcess::ChildProcess(const Options& options) {
    int out[2] = {-1, -1};
    // Close-on-exec keeps both original pipe ends out of the started program; the copy dup2 makes
    // for its standard output stays open.
    if (options.captureStdout && pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.captureStdout) {
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    if (options.passAsFd3 >= 0) posix_spawn_file_actions_adddup2(&actions, options.passAsFd3, 3);

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.insert(env.end(), options.extraEnv.begin(), options.extraEnv.end());
    std::vector<char*> argv, envp;
    for (const std::string& a : options.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // If the parent kept this write end, reading stdoutFd_ would never reach end of file, even
    // after the child had ended.
    if (options.captureStdout) ::close(out[1]);
    // posix_spawn returns the error number itself. A throwing constructor runs no destructor, so
    // the read end is closed here.
    if (rc != 0) {
        pid_ = -1;
        if (options.captureStdout) ::close(out[0]);
        throw std::runtime_error("cannot start " + options.argv[0] + ": " + std::strerror(rc));
    }
    stdoutFd_ = out[0];
}

ChildProcess::~ChildProcess() {
    if (!exited() && !stop(SIGTERM, 2000)) stop(SIGKILL, 2000);
    if (stdoutFd_ >= 0) ::close(stdoutFd_);
}

bool ChildProcess::waitExit(int timeoutMs) {
    if (exited()) return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The child is polled before the deadline is tested, so a timeout of 0 still looks once.
        const pid_t r = wait4(pid_, &status_, WNOHANG, &usage_);
        if (r == pid_ || (r < 0 && errno == ECHILD)) {
            pid_ = -1;
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool ChildProcess::stop(int signal, int timeoutMs) {
    if (exited()) return true;
    // Reached only with a live pid_: kill on -1 would signal every process it may.
    kill(pid_, signal);
    return waitExit(timeoutMs);
}

double cpuSecondsOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Fields after the command name (which may hold spaces) start at ") ".
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long utime = 0, stime = 0;
    // State is field 3; utime and stime are fields 14 and 15.
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14) utime = std::stoul(field);
        if (index == 15) stime = std::stoul(field);
    }
    // Both counts are clock ticks: at 100 per second, 150 user and 50 system ticks give 2.0
    // seconds.
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}
