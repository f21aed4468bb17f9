#pragma once
// ClientOnPty: a board client connected to a pseudo-terminal, the benchmark's
// stand-in for a board on a serial line.
//
// The benchmark plays the board on the master side (pty.masterFd()); the
// client opens the slave as its serial device. clientFd is the descriptor
// the client's serial port opened, found through /proc/self/fd, so a
// benchmark can count that port's system calls or serve its reads from
// memory (SyscallWrap.h). The settle delay is off: update() and the commands
// do not depend on it, but a benchmark may ask isReady().

#include <string>

#include "PtyPair.h"
#include <firmata-client/ofQuorbel.h>

namespace bench {

// The descriptor of this process open on `path`, other than `except`; -1 if
// there is none.
int descriptorOpenOn(const std::string& path, int except = -1);

struct ClientOnPty {
    ClientOnPty();

    PtyPair pty;
    ofQuorbel client;
    int clientFd = -1;
};

}  // namespace bench
