#pragma once
// Simulator: firmata-board-sim on a pty of its own, linked at a device name
// (e.g. /dev/COM2, which needs root), for the whole-program meters; or, with
// `listenOn`, as a board that listens on the network (--tcp-listen).
//
// The constructor returns once the simulator waits for a host; its pty path
// is appended to a list file first, so that a calling script can remove a
// link that a killed simulator left behind. The destructor stops it (SIGTERM,
// which removes its link) before its output reader is joined.

#include <string>

#include "ChildProcess.h"
#include "LineReader.h"

class Simulator {
public:
    struct Options {
        std::string program;  // path of firmata-board-sim
        std::string link;     // device name to link its pty at; empty: none
        std::string ptyList;  // file that its pty path is appended to; empty: none
        int intervalMs = 19;  // analog report interval
        int toggleMs = 250;   // pin 8 toggle interval
        std::string listenOn;  // ADDR:PORT: on the network instead of a pty
    };

    explicit Simulator(const Options& options);  // throws when it does not come up
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Waits until the monitor has sent its one-time configuration (the
    // first ready frame); throws after 30 seconds.
    void waitConfigured();
    // Waits until the simulator prints a line containing `text`; throws
    // after 30 seconds.
    void waitForLine(const std::string& text);

    // The slave path of its pty, which a program opens as its device.
    const std::string& pty() const { return pty_; }

private:
    ChildProcess child_;
    std::string pty_;

public:
    LineReader lines;  // what the simulator prints, stamped on arrival
};

// Whether `s` contains `part`.
bool contains(const std::string& s, const char* part);
