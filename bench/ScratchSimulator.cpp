/*
 * Starts the simulator with its console on a temporary file, then polls that file for the line
 * that names the pty.
 */
#include "ScratchSimulator.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <thread>

#include <stdlib.h>
#include <unistd.h>

ScratchSimulator::ScratchSimulator(const std::string& program, const std::vector<std::string>& args) {
    char name[] = "/tmp/firmata-bench-sim-XXXXXX";
    // mkstemp fills in the X's in place, so the name is copied only afterwards.
    fd_ = ::mkstemp(name);
    if (fd_ < 0) throw std::runtime_error("mkstemp failed");
    log_ = name;
    ChildProcess::Options options;
    options.argv = {program};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.consoleFd = fd_;
    options.graceMs = 2000;
    sim_ = std::make_unique<ChildProcess>(options);
    // Each pass rereads the file from its start; 100 waits of 50 ms make the 5 s.
    for (int i = 0; i < 100 && pty_.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(log_);
        for (std::string line; std::getline(in, line);) {
            const std::size_t at = line.find("] pty ");
            // The marker is six characters: "[x] pty /dev/pts/4" yields "/dev/pts/4".
            if (at != std::string::npos) pty_ = line.substr(at + 6);
        }
    }
    // The destructor does not run when the constructor throws, so its clean-up is repeated here.
    if (pty_.empty()) {
        sim_.reset();
        ::close(fd_);
        std::remove(log_.c_str());
        throw std::runtime_error("the simulator printed no pty");
    }
}

ScratchSimulator::~ScratchSimulator() {
    sim_.reset();
    ::close(fd_);
    std::remove(log_.c_str());
}
