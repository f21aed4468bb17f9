#pragma once
// A running frame-test-app, for the window tests: its standard input and
// output are pipes to the test. The process (a ChildProcess) is killed and
// reaped with the FrameAppProcess if it is still running, so a failing test
// leaves no window behind.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"

class FrameAppProcess {
public:
    // Starts frame-test-app with `args` on the test's display.
    explicit FrameAppProcess(const std::vector<std::string>& args);
    FrameAppProcess(const FrameAppProcess&) = delete;
    FrameAppProcess& operator=(const FrameAppProcess&) = delete;

    // The next line of output (without the line break), or nothing if none
    // arrives within `timeout` or the output ends. Every line read is kept.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout = std::chrono::seconds(20));

    // Reads lines until one equals `line` or starts with `line` + " ";
    // returns it, or nothing on time-out or end of output.
    std::optional<std::string> waitFor(const std::string& line,
                                       std::chrono::milliseconds timeout = std::chrono::seconds(20));

    // Reads the rest of the output and waits for the process to end; returns
    // its exit status, or -1 if it did not exit normally within `timeout`.
    int finish(std::chrono::milliseconds timeout = std::chrono::seconds(20));

    // Writes one line to the app's standard input.
    void send(const std::string& line);

    // Every line read so far.
    const std::vector<std::string>& lines() const { return seen; }

private:
    ChildProcess process;
    bool ended = false;  // the output has ended
    std::string pending;
    std::vector<std::string> seen;
};

// Runs a shell command (xdotool and the like); true when it exits with 0.
bool run(const std::string& command);
