#pragma once
// TempFile: a file with the given content under /tmp, removed by the
// destructor (also when the test fails). For the simulator's --script.
// TempFifo: a named pipe in a private directory under /tmp, both removed by
// the destructor. For the simulator's --control.

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

struct TempFile {
    explicit TempFile(const std::string& content) {
        char name[] = "/tmp/probe-script-XXXXXX";
        int fd = mkstemp(name);
        if (fd < 0) throw std::runtime_error("mkstemp failed");
        ::close(fd);
        path = name;
        std::ofstream(path) << content;
    }
    ~TempFile() { std::remove(path.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    std::string path;
};

struct TempFifo {
    TempFifo() {
        char dir[] = "/tmp/board-sim-control-XXXXXX";
        if (!mkdtemp(dir)) throw std::runtime_error("mkdtemp failed");
        directory = dir;
        path = directory + "/control";
        if (mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    }
    ~TempFifo() {
        std::remove(path.c_str());
        rmdir(directory.c_str());
    }
    TempFifo(const TempFifo&) = delete;
    TempFifo& operator=(const TempFifo&) = delete;

    // Writes `text` to the reader that holds the pipe open (the simulator).
    void write(const std::string& text) const {
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size()));
        ::close(fd);
    }

    std::string directory, path;
};
