#include "SimHarness.h"

#include <cerrno>
#include <csignal>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {
long msLeft(SteadyClock::time_point deadline) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
}
}  // namespace

SimProcess::SimProcess(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        dup2(fds[1], STDOUT_FILENO);
        std::vector<char*> argv;
        std::string program = BOARD_SIM_PROGRAM;
        argv.push_back(program.data());
        std::vector<std::string> copy = args;
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    ::close(fds[1]);
    out_ = fds[0];
    fcntl(out_, F_SETFL, fcntl(out_, F_GETFL) | O_NONBLOCK);
    std::string line = waitLine("] pty ");
    if (!line.empty()) slavePath_ = line.substr(line.rfind(' ') + 1);
}

SimProcess::~SimProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
}

bool SimProcess::readSome(int timeoutMs) {
    pollfd p{out_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    char buf[4096];
    ssize_t n = ::read(out_, buf, sizeof buf);
    if (n <= 0) return false;
    partial_.append(buf, size_t(n));
    for (size_t end; (end = partial_.find('\n')) != std::string::npos;) {
        lines_.push_back(partial_.substr(0, end));
        partial_.erase(0, end + 1);
    }
    return true;
}

const std::vector<std::string>& SimProcess::lines() {
    while (readSome(0)) {
    }
    return lines_;
}

std::string SimProcess::waitLine(const std::string& text, int timeoutMs) {
    auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        for (; cursor_ < lines_.size(); ++cursor_) {
            if (lines_[cursor_].find(text) != std::string::npos) return lines_[cursor_++];
        }
        long left = msLeft(deadline);
        if (left <= 0) return {};
        readSome(int(left));
    }
}

void SimProcess::signal(int sig) const { kill(pid_, sig); }

int SimProcess::waitExit(int timeoutMs) {
    auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            pid_ = -1;
            lines();
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (msLeft(deadline) <= 0) return -1;
        readSome(10);  // keeps the pipe drained while waiting
    }
}

HostLine::HostLine(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error("cannot open " + path);
    termios t{};
    tcgetattr(fd_, &t);
    cfmakeraw(&t);
    tcsetattr(fd_, TCSANOW, &t);
}

void HostLine::send(const std::vector<uint8_t>& bytes) const {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) done += size_t(n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR) throw std::runtime_error("write to the slave failed");
        else ::poll(nullptr, 0, 5);
    }
}

std::vector<uint8_t> HostLine::receive(size_t n, int timeoutMs) const {
    std::vector<uint8_t> out;
    auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    while (out.size() < n) {
        uint8_t buf[4096];
        ssize_t r = ::read(fd_, buf, std::min(sizeof buf, n - out.size()));
        if (r > 0) {
            out.insert(out.end(), buf, buf + r);
            continue;
        }
        long left = msLeft(deadline);
        if (left <= 0) break;
        pollfd p{fd_, POLLIN, 0};
        ::poll(&p, 1, int(left));
    }
    return out;
}

std::vector<uint8_t> HostLine::receiveUntilQuiet(int quietMs) const {
    std::vector<uint8_t> out;
    for (;;) {
        uint8_t buf[4096];
        ssize_t r = ::read(fd_, buf, sizeof buf);
        if (r > 0) {
            out.insert(out.end(), buf, buf + r);
            continue;
        }
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, quietMs) <= 0) return out;
    }
}

std::vector<uint8_t> HostLine::receiveFor(int ms) const {
    std::vector<uint8_t> out;
    auto deadline = SteadyClock::now() + std::chrono::milliseconds(ms);
    for (long left; (left = msLeft(deadline)) > 0;) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, int(left)) <= 0) continue;
        uint8_t buf[4096];
        ssize_t r = ::read(fd_, buf, sizeof buf);
        if (r > 0) out.insert(out.end(), buf, buf + r);
    }
    return out;
}

void HostLine::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}
