#pragma once
// ScratchSimulator: firmata-board-sim on a pty of its own, for the benchmarks
// that time a client or a program against it. Its console goes to a scratch
// file rather than a pipe: it prints a line per message, and a pipe that
// nobody drains would stop it mid-run. The constructor returns once the
// simulator has printed its pty (throws if it does not within 5 s); the
// destructor stops it and removes the file.

#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"

class ScratchSimulator {
public:
    // `program` is firmata-board-sim's path; `args` its options.
    ScratchSimulator(const std::string& program, const std::vector<std::string>& args);
    ~ScratchSimulator();
    ScratchSimulator(const ScratchSimulator&) = delete;
    ScratchSimulator& operator=(const ScratchSimulator&) = delete;

    // The slave path of its pty, which a program opens as its device.
    const std::string& pty() const { return pty_; }

private:
    int fd_ = -1;
    std::string log_;
    std::unique_ptr<ChildProcess> sim_;
    std::string pty_;
};
