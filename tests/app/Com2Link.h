#pragma once
// Com2Link: makes /dev/COM2 a symlink to a test's pseudo-terminal for the
// lifetime of the object, so a program that opens "COM2" reaches the test.
//
// The constructor refuses (throws std::runtime_error, with the reason) when
// /dev/COM2 is anything but a symlink into /dev/pts/: a real device node, a
// file, or a link to a real serial port belong to someone else and are never
// touched. A link into /dev/pts/ is a leftover of an earlier test run and is
// replaced. Creating the link needs root.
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
            if (old.rfind("/dev/pts/", 0) != 0)
                throw std::runtime_error(std::string(PATH) + " links to " + old +
                                         ", not to a pty: refusing to replace it");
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
