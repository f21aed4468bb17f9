/*
 * Collects text from a named pipe without blocking and turns whole lines into script steps. take()
 * first empties the pipe into partial_, then cuts lines off its front; an unfinished line waits
 * there for the next call.
 */
#include "ControlInput.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ControlInput::ControlInput(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) throw std::runtime_error(path + ": " + std::strerror(errno));
    // Checked before opening, so a regular file is refused with a clear reason.
    if (!S_ISFIFO(st.st_mode)) throw std::runtime_error(path + ": not a named pipe (make one with mkfifo)");
    // Read and write: the pipe then never reads as ended between writers.
    fd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error(path + ": " + std::strerror(errno));
}

ControlInput::~ControlInput() { ::close(fd_); }

std::vector<ControlInput::Line> ControlInput::take() {
    std::vector<Line> lines;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n > 0) {
            partial_.append(buf, size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // An empty pipe ends up here too, because the non-blocking read then fails.
        break;
    }
    for (size_t end; (end = partial_.find('\n')) != std::string::npos;) {
        const std::string line = partial_.substr(0, end);
        partial_.erase(0, end + 1);
        if (line.substr(0, line.find('#')).find_first_not_of(" \t\r") == std::string::npos) continue;
        Line taken;
        taken.text = line;
        // An empty error tells the caller that step is valid, so a refusal without a reason gets
        // one.
        if (!parseStepLine(line, taken.step, taken.error) && taken.error.empty()) taken.error = "not a step";
        lines.push_back(std::move(taken));
    }
    return lines;
}
