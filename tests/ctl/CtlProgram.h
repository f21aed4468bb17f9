#pragma once
// runCtl: firmata-ctl as a child process, with a text on its standard input
// (for `run -` and the shell), its standard output and error captured
// apart. A child still running after the time-out is killed, so a hanging
// program fails its test instead of stalling the suite.

#include <csignal>
#include <string>
#include <vector>

#include "RunProgram.h"

ProgramResult runCtl(const std::vector<std::string>& args, const std::string& input = "", int timeoutMs = 30000);

// The same, and SIGINT (Ctrl-C), or `signal`, to the child once
// `interruptAfterMs` have passed (result.secondsAfterSignal: from then to
// its end).
ProgramResult runCtlInterrupted(const std::vector<std::string>& args, int interruptAfterMs, int timeoutMs = 30000,
                                int signal = SIGINT);

// The lines of a text, without their line breaks.
std::vector<std::string> linesOf(const std::string& text);
