#pragma once
// runProgram: runs a program as a child process and collects what it did.
//
// Standard output and standard error are captured apart; standard input is
// /dev/null. A child still running after the time-out is killed, so a
// hanging program fails its test instead of stalling the suite.

#include <string>
#include <vector>

struct ProgramResult {
    int exitStatus = -1;  // -1: killed at the time-out or ended by a signal
    std::string out;
    std::string err;
    double seconds = 0;   // wall time from start to end
    double secondsAfterSignal = -1;  // from the signal sent to the end; -1: none sent
};

ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args, int timeoutMs);

// The same, and `signal` to the child once `signalAfterMs` have passed
// (unless it ended before).
ProgramResult runProgramSignalled(const std::string& program, const std::vector<std::string>& args, int signal,
                                  int signalAfterMs, int timeoutMs);
