#include "Credentials.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The descriptor of the opened file, closed when it goes.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Takes the next line of `text` from `at` on, without its end.
std::string takeLine(const std::string& text, size_t& at) {
    const size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace

bool readCredentials(const std::string& path, Credentials& out, std::string& error) {
    // Opened first and looked at through the descriptor, so that what is
    // checked is what is read.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) {
        error = "cannot read the credentials file " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "the credentials file " + path + " is not a regular file";
        return false;
    }
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", unsigned(info.st_mode & 07777));
        error = "the credentials file " + path + " may be read by others (mode " + mode +
                "): refused; make it readable by its owner alone (chmod 600 " + path + ")";
        return false;
    }
    // A credentials file is two short lines; anything far longer is not one.
    constexpr size_t MOST_BYTES = 65536;
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = "cannot read the credentials file " + path + ": " + std::strerror(errno);
            return false;
        }
        if (n == 0) break;
        text.append(buffer, size_t(n));
        if (text.size() > MOST_BYTES) {
            error = "the credentials file " + path + " is too long for a user line and a password line";
            return false;
        }
    }
    size_t at = 0;
    Credentials read;
    read.user = takeLine(text, at);
    read.password = takeLine(text, at);
    if (read.user.empty()) {
        error = "the credentials file " + path + " has no user name on its first line";
        return false;
    }
    out = read;
    return true;
}
