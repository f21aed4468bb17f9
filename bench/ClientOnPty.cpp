/*
 * Connects a client to the slave side of a pseudo-terminal, then finds the descriptor this opened
 * by comparing the links in /proc/self/fd with the slave's path. The search has to follow
 * connect(), which opens the port. If either step fails the constructor throws, so a finished
 * object has a clientFd of 0 or more.
 */
#include "ClientOnPty.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

namespace bench {
namespace {

// Sends standard output to /dev/null while alive: connect() prints the
// serial device list, which would only clutter the benchmark's table.
class QuietStdout {
public:
    QuietStdout() : saved_(dup(STDOUT_FILENO)) {
        // Text already buffered must reach the real output before the switch; the destructor
        // likewise flushes into /dev/null before switching back.
        std::fflush(stdout);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            ::close(null);
        }
    }
    ~QuietStdout() {
        std::fflush(stdout);
        if (saved_ >= 0) {
            dup2(saved_, STDOUT_FILENO);
            ::close(saved_);
        }
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int saved_;
};

}  // namespace

int descriptorOpenOn(const std::string& path, int except) {
    int found = -1;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return -1;
    while (dirent* entry = readdir(dir)) {
        const int fd = std::atoi(entry->d_name);
        // atoi turns "." and ".." into 0, which would pass for descriptor 0; dirfd(dir) is this
        // listing's own descriptor.
        if (entry->d_name[0] == '.' || fd == except || fd == dirfd(dir)) continue;
        char target[PATH_MAX];
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        // readlink adds no terminator, so n gives the length. With several matches, the last one
        // listed wins.
        if (n > 0 && std::string(target, std::size_t(n)) == path) found = fd;
    }
    closedir(dir);
    return found;
}

ClientOnPty::ClientOnPty() {
    client.setUseSettleDelay(false);
    bool opened;
    {
        QuietStdout quiet;
        opened = client.connect(pty.slavePath(), 57600);
    }
    if (!opened) throw std::runtime_error("cannot open " + pty.slavePath());
    clientFd = descriptorOpenOn(pty.slavePath());
    if (clientFd < 0) throw std::runtime_error("no descriptor open on " + pty.slavePath());
}

}  // namespace bench
