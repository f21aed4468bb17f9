#pragma once
// DeviceLink: a device name of the test's own, a symlink in a private
// temporary directory, that leads to one of the test's pseudo-terminals. A
// program given path() as its serial device reaches that pty, and the test
// can make the device vanish (remove()) and come back elsewhere (pointTo()),
// as a board that is unplugged and plugged in again. No root needed, and no
// shared name such as /dev/COM2, so such tests can run side by side.
//
// The destructor removes the link and the directory, also when a test fails.

#include <cstdlib>
#include <stdexcept>
#include <string>

#include <unistd.h>

class DeviceLink {
public:
    DeviceLink() {
        char dir[] = "/tmp/firmata-device-XXXXXX";
        if (!mkdtemp(dir)) throw std::runtime_error("mkdtemp failed");
        dir_ = dir;
        path_ = dir_ + "/board";
    }
    explicit DeviceLink(const std::string& target) : DeviceLink() { pointTo(target); }
    ~DeviceLink() {
        remove();
        rmdir(dir_.c_str());
    }
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

    // The device path to hand to the program (it contains a "/").
    const std::string& path() const { return path_; }

    // Makes the device lead to `target`, replacing what it led to.
    void pointTo(const std::string& target) {
        remove();
        if (symlink(target.c_str(), path_.c_str()) != 0) throw std::runtime_error("cannot create " + path_);
    }

    // The device is gone.
    void remove() { unlink(path_.c_str()); }

    // A path in the same directory that leads nowhere.
    std::string missingPath() const { return dir_ + "/no-such-board"; }

private:
    std::string dir_;
    std::string path_;
};
