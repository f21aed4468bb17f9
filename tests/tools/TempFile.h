#pragma once
// TempFile: a file with the given content under /tmp, removed by the
// destructor (also when the test fails). For the simulator's --script.

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

#include <unistd.h>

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
