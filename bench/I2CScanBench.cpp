// i2c-scan-bench: how long the library's I2C bus scan (ofI2CScan) takes over
// the whole default range, 0x08..0x77, against the simulated board at
// 57600 baud (its line is paced at 5760 bytes/s, as a real one), with its
// two default devices. The client runs in this process, connected once; each
// run is one scan, timed from start() to its end, pumped two ways:
//   console   update() every 5 ms, as firmata-probe pumps
//   frames    update() once per 16.7 ms frame, as a window at 60 fps does
// Each way runs N times (default 10) after one warm-up scan; the figures are
// the median, the 90th percentile and the slowest, against the aim (at most
// 3 s).
//
//   i2c-scan-bench [N]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ScratchSimulator.h"
#include <firmata-client/ofI2CScan.h>
#include <firmata-client/ofLog.h>
#include <firmata-client/ofQuorbel.h>

namespace {

using Clock = std::chrono::steady_clock;

// Pumps `board` every `pauseMs` until `until` holds or 10 s passed.
template <typename Done>
void pumpUntil(ofQuorbel& board, int pauseMs, Done until) {
    const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
    while (!until() && Clock::now() < end) {
        board.update();
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
}

// Seconds for one whole scan; throws if it does not find the two devices.
double scanOnce(ofQuorbel& board, int pauseMs) {
    ofI2CScan scan(board);
    const Clock::time_point start = Clock::now();
    scan.start();
    pumpUntil(board, pauseMs, [&] { return !scan.update(); });
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (scan.state() != ofI2CScan::State::Done || scan.found() != std::vector<int>{0x48, 0x50})
        throw std::runtime_error("the scan did not find 0x48 and 0x50: " + scan.problem());
    return seconds;
}

void report(const char* what, std::vector<double> times, double aim) {
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const double p90 = times[std::min(times.size() - 1, times.size() * 9 / 10)];
    std::printf("%-9s median %.3f s  p90 %.3f s  max %.3f s  (aim <= %.1f s: %s)\n", what, median, p90, times.back(),
                aim, times.back() <= aim ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    ofSetLogLevel(OF_LOG_SILENT);  // the device listing
    ScratchSimulator sim(BOARD_SIM_PROGRAM, {});
    ofQuorbel board;
    board.setUseSettleDelay(false);
    if (!board.connect(sim.pty(), 57600)) throw std::runtime_error("cannot open " + sim.pty());
    // The capability table first, as a program that knows its board has it;
    // the scan asks for it itself otherwise (about 120 ms more for 70 pins).
    board.requestCapabilities();
    pumpUntil(board, 5, [&] { return board.getCapabilityPinCount() > 0; });
    scanOnce(board, 5);  // warm-up
    std::vector<double> console, frames;
    for (int i = 0; i < runs; ++i) {
        console.push_back(scanOnce(board, 5));
        frames.push_back(scanOnce(board, 17));
    }
    std::printf("I2C bus scan 0x08..0x77 (112 addresses), %d runs each, simulated board at 57600 baud\n", runs);
    report("console", console, 3.0);
    report("frames", frames, 3.0);
    return 0;
}
