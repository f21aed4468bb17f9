// ctl-one-shot: how long one firmata-ctl invocation takes, start to exit,
// against the simulated board already running (--running: no announcement,
// nothing to wait for but the answers), for `get a0` and `set 13=1`. Each
// command runs N times (default 30) after one warm-up run; the figures are
// the median, the 90th percentile and the slowest, against the aims (get
// at most 0.3 s, set at most 0.2 s).
//
//   ctl-one-shot [N]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "ChildProcess.h"
#include "ScratchSimulator.h"

namespace {

using Clock = std::chrono::steady_clock;

// Seconds from starting firmata-ctl to its exit; throws if it fails.
double timeOnce(const std::vector<std::string>& args) {
    ChildProcess::Options options;
    options.argv = {CTL_PROGRAM};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.out = ChildProcess::Stream::Null;
    options.err = ChildProcess::Stream::Null;
    const Clock::time_point start = Clock::now();
    ChildProcess child(options);
    if (!child.waitExit(30000)) throw std::runtime_error("firmata-ctl did not end");
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (child.exitCode() != 0) throw std::runtime_error("firmata-ctl " + args[1] + " exited " + std::to_string(child.exitCode()));
    return seconds;
}

void report(const char* what, std::vector<double> times, double aim) {
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const double p90 = times[std::min(times.size() - 1, times.size() * 9 / 10)];
    std::printf("%-12s median %.3f s  p90 %.3f s  max %.3f s  (aim <= %.1f s: %s)\n", what, median, p90, times.back(),
                aim, p90 <= aim ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    ScratchSimulator board(BOARD_SIM_PROGRAM, {"--running"});
    const std::string pty = board.pty();
    timeOnce({pty, "get", "a0"});  // warm-up: the page cache, the board's first session
    std::vector<double> gets, sets;
    for (int i = 0; i < runs; ++i) {
        gets.push_back(timeOnce({pty, "get", "a0"}));
        sets.push_back(timeOnce({pty, "set", i % 2 ? "13=0" : "13=1"}));
    }
    std::printf("firmata-ctl one-shot, %d runs each, simulated 70-pin board already running\n", runs);
    report("get a0", gets, 0.3);
    report("set 13=1", sets, 0.2);
    return 0;
}
