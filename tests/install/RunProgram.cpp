/*
 * Runs a program as a child process with no input, gathers its standard output and error through
 * two pipes, and gives back both texts, the exit status and the time taken. One poll loop drains
 * both pipes, so a child that fills one cannot stall while the parent waits on the other. If a
 * pipe is still open at the deadline, the child is killed; either way it is then reaped.
 */
#include "RunProgram.h"

#include <chrono>
#include <csignal>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Closes a descriptor when it goes out of scope.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    void reset() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

}  // namespace

ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args, int timeoutMs) {
    int outPipe[2], errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    Fd outRead{outPipe[0]}, outWrite{outPipe[1]};
    if (pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    Fd errRead{errPipe[0]}, errWrite{errPipe[1]};

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // execv finds the end of the list by this null. The pointers borrow from `program` and `args`.
    argv.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        int in = ::open("/dev/null", O_RDONLY);
        dup2(in, 0);
        // dup2 leaves close-on-exec off on the copy, so 1 and 2 survive execv while the original
        // pipe ends close.
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // While the parent held a write end, read would never report end of file.
    outWrite.reset();
    errWrite.reset();

    ProgramResult result;
    const auto deadline = start + std::chrono::milliseconds(timeoutMs);
    bool killed = false;
    while (outRead.fd >= 0 || errRead.fd >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(pid, SIGKILL);
            killed = true;
            break;
        }
        // poll skips a negative descriptor and leaves its revents 0, so a finished pipe needs no
        // special case.
        pollfd p[2] = {{outRead.fd, POLLIN, 0}, {errRead.fd, POLLIN, 0}};
        if (poll(p, 2, int(left.count())) < 0) continue;
        Fd* fds[2] = {&outRead, &errRead};
        std::string* texts[2] = {&result.out, &result.err};
        for (int i = 0; i < 2; ++i) {
            if (fds[i]->fd < 0 || !(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            ssize_t n = ::read(fds[i]->fd, buf, sizeof buf);
            if (n > 0) texts[i]->append(buf, size_t(n));
            else fds[i]->reset();
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A program that execv could not start shows up here as 127.
    if (!killed && WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    return result;
}
