#pragma once
// Com2Link: makes /dev/COM2 a symlink to a test's pseudo-terminal for the
// lifetime of the object, so a program that opens "COM2" reaches the test.
//
// The constructor refuses (throws std::runtime_error, with the reason) when
// /dev/COM2 exists and is anything but a dangling symlink into /dev/pts/: a
// device node, a file, a link to a real serial port or to a live pty (another
// program's, e.g. a simulated board started by hand) belong to someone else
// and are never touched. A link to a pty that no longer exists, or to the
// test's own (a killed run's pty number handed out again), is the leftover
// of a run that was killed, and is replaced. Creating the link needs root.
//
// The destructor removes the link, but only while it still points at the
// test's pty, also when the test fails early.

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

class Com2Link {
public:
    static constexpr const char* PATH = "/dev/COM2";

    explicit Com2Link(const std::string& target) : target_(target) {
        struct stat st {};
        if (lstat(PATH, &st) == 0) {
            if (!S_ISLNK(st.st_mode))
                throw std::runtime_error(std::string(PATH) + " exists and is not a symlink: refusing to touch it");
            const std::string old = linkTarget();
            struct stat target {};
            const bool stale = old == target_ || stat(old.c_str(), &target) != 0;
            if (old.rfind("/dev/pts/", 0) != 0 || !stale)
                throw std::runtime_error(std::string(PATH) + " links to " + old +
                                         ", which is not a stale pty: refusing to replace it");
            if (unlink(PATH) != 0) throw std::runtime_error(failure("cannot remove the stale"));
        }
        if (symlink(target_.c_str(), PATH) != 0) throw std::runtime_error(failure("cannot create"));
    }

    ~Com2Link() {
        if (linkTarget() == target_) unlink(PATH);
    }

    Com2Link(const Com2Link&) = delete;
    Com2Link& operator=(const Com2Link&) = delete;

private:
    static std::string linkTarget() {
        char buf[256];
        const ssize_t n = readlink(PATH, buf, sizeof buf - 1);
        return n < 0 ? std::string() : std::string(buf, size_t(n));
    }

    static std::string failure(const std::string& what) {
        return what + " " + PATH + ": " + std::strerror(errno) + " (the end-to-end tests run as root)";
    }

    std::string target_;
};
