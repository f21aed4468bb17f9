#pragma once
// Options: the simulator's command line.

#include <cstdint>
#include <string>

struct Options {
    std::string link;            // --link PATH: also make PATH a symlink to the pty
    std::string network;         // --tcp-listen / --tcp-connect, as a network
                                 // device name (tcp-listen://..., tcp://...);
                                 // empty: the board is on a pty
    std::string script;          // --script FILE: send only this script's bytes
    std::string board = "large"; // --board NAME: the board's layout (BoardModel.h)
    int intervalMs = 19;         // --interval MS: analog sampling interval
    int toggleMs = 1000;         // --toggle MS: half-period of digital pin 8
    uint32_t seed = 1;           // --seed N: picks the analog waveforms
    bool traceBytes = false;     // --trace-bytes: raw hex after each decoded line
    bool once = false;           // --once: exit at the first hang-up
    bool help = false;           // --help
};

// Parses argv. Returns false with error set on an unknown option or a bad or
// missing value.
bool parseOptions(int argc, char** argv, Options& options, std::string& error);

// The --help text.
std::string usage();
