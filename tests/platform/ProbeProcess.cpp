#include "ProbeProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace {
constexpr const char* kProbePath = FRAME_PROBE_APP;

using Clock = std::chrono::steady_clock;

int msLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}
}  // namespace

ProbeProcess::ProbeProcess(const std::vector<std::string>& args) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        std::vector<char*> argv{const_cast<char*>(kProbePath)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(kProbePath, argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    toChild = in[1];
    fromChild = out[0];
    signal(SIGPIPE, SIG_IGN);  // a probe that already ended must not end the test
}

ProbeProcess::~ProbeProcess() {
    if (toChild >= 0) close(toChild);
    if (fromChild >= 0) close(fromChild);
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

std::optional<std::string> ProbeProcess::readLine(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        auto nl = pending.find('\n');
        if (nl != std::string::npos) {
            std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            seen.push_back(line);
            return line;
        }
        if (fromChild < 0) return std::nullopt;
        pollfd p{fromChild, POLLIN, 0};
        if (poll(&p, 1, msLeft(deadline)) <= 0) return std::nullopt;
        char buf[4096];
        ssize_t n = read(fromChild, buf, sizeof buf);
        if (n <= 0) {
            close(fromChild);
            fromChild = -1;
            continue;
        }
        pending.append(buf, size_t(n));
    }
}

std::optional<std::string> ProbeProcess::waitFor(const std::string& want, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (auto line = readLine(std::chrono::milliseconds(msLeft(deadline)))) {
        if (*line == want || line->rfind(want + " ", 0) == 0) return line;
    }
    return std::nullopt;
}

int ProbeProcess::finish(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (readLine(std::chrono::milliseconds(msLeft(deadline)))) {
    }
    while (pid > 0) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (msLeft(deadline) == 0) return -1;
        usleep(10000);
    }
    return -1;
}

void ProbeProcess::send(const std::string& line) {
    std::string data = line + "\n";
    if (write(toChild, data.data(), data.size()) < 0) {
        // The probe has gone; the test notices through its output.
    }
}

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }
