#pragma once
// StampedProgram: a GL program started with the swap-stamp preload, so that
// every frame it shows is recorded with its CLOCK_MONOTONIC time. The first
// stamp is the first frame on screen; the gaps between stamps are the frame
// periods. The destructor stops the program (ChildProcess) and joins the
// stamp reader.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ChildProcess.h"

class StampedProgram {
public:
    using Clock = std::chrono::steady_clock;

    // Starts `program` with `args` (none: its defaults) and `stampLib`
    // preloaded.
    StampedProgram(const std::string& program, const std::string& stampLib,
                   const std::vector<std::string>& args = {});  // throws when it cannot
    ~StampedProgram();
    StampedProgram(const StampedProgram&) = delete;
    StampedProgram& operator=(const StampedProgram&) = delete;

    ChildProcess& process() { return *child_; }

    // Frame stamps so far, in steady-clock time.
    std::vector<Clock::time_point> frames();
    // Waits until the first frame is stamped (woken by the stamp itself);
    // false after `timeout`.
    bool waitFirstFrame(Clock::duration timeout);
    // From the start to the first frame, in milliseconds (waitFirstFrame first).
    double firstFrameMs();

    Clock::time_point started;  // just before the program was started

private:
    void readStamps();

    int stampFd_ = -1;
    std::unique_ptr<ChildProcess> child_;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable stamped_;  // a frame was stamped
    std::vector<Clock::time_point> frames_;
};

// CPU (user + system, all threads) of running programs over one `span`, in
// percent of one core each; throws if one of them ends meanwhile.
std::vector<double> cpuPercentOver(const std::vector<StampedProgram*>& programs, std::chrono::seconds span);

// Programs named on a meter's command line as PATH or LABEL=PATH, from
// argv[first] on; a bare PATH is labelled `label`. Label first, path second.
std::vector<std::pair<std::string, std::string>> labelledPrograms(int argc, char** argv, int first,
                                                                  const std::string& label);
