// cpu-ratio-meter: the monitor's CPU use as a multiple of the bare window's,
// on the X display given by $DISPLAY (bench/cpu-ratio runs it under one
// private Xvfb for all of its runs).
//
// Each round runs every monitor given without a board (the device is absent:
// the link fails to open and the monitor draws its "-1" screen), then every
// monitor with a simulated board linked at LINK, measured once the board is
// configured and streaming. Each monitor run is paired with a run of the
// bare window just before or after it. Each run's CPU (user + system, all
// threads) is taken over the same span after the program has settled, and
// divided by the bare window's of its pair, so that load from other work on
// the machine mostly cancels out. Also reported: exec to first frame of each
// program (the swap-stamp preload marks it).
//
// With TOGETHER set to 1 in the environment, the two programs of a pair run at
// the same time instead, on the same display, and their CPU is taken over the
// same span: load from other work then falls on both alike, also when it
// comes and goes within seconds, which on a shared machine moves the
// alternating pairs by a tenth or more.
//
// Usage: cpu-ratio-meter ROUNDS SECONDS BARE SIM STAMP_LIB LINK PTY_LIST MONITOR...
// A MONITOR may be given as LABEL=PATH to name it in the table.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <unistd.h>

#include "ChildProcess.h"
#include "CpuTime.h"
#include "MonitorWindow.h"
#include "Simulator.h"
#include "StampedProgram.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

struct Config {
    int rounds = 3;
    int seconds = 8;
    bool together = false;
    std::string bare, sim, stampLib, link, ptyList;
    std::vector<std::pair<std::string, std::string>> monitors;  // label, path
};

struct Run {
    double cpuPercent = 0;  // of one core
    double firstFrameMs = 0;
};

// One program on its own: first frame, a settling second, then the span.
Run measure(const std::string& path, const Config& c, Simulator* board) {
    StampedProgram program(path, c.stampLib);
    if (!program.waitFirstFrame(seconds(20))) throw std::runtime_error(path + " drew no frame");
    Run run;
    run.firstFrameMs = program.firstFrameMs();
    if (board) {
        board->waitConfigured();  // about 10 s: the monitor's settle time
        board->lines.discard();
    }
    std::this_thread::sleep_for(seconds(2));
    run.cpuPercent = cpuPercentOver({&program}, seconds(c.seconds))[0];
    if (board) board->lines.discard();
    return run;
}

// The bare window and a monitor at the same time, measured over one span.
std::pair<Run, Run> measureTogether(const std::string& path, const Config& c, Simulator* board) {
    // freeglut draws only windows that are not covered, and both open at the
    // same place: the bare window moves out of the way first.
    StampedProgram bare(c.bare, c.stampLib);
    if (!bare.waitFirstFrame(seconds(20))) throw std::runtime_error(c.bare + " drew no frame");
    {
        MonitorWindow window;
        if (!window.find(800, 300, seconds(5))) throw std::runtime_error("the bare window is not on the screen");
        window.placeAt(0, 400);
    }
    StampedProgram monitor(path, c.stampLib);
    if (!monitor.waitFirstFrame(seconds(20))) throw std::runtime_error(path + " drew no frame");
    Run b, m;
    b.firstFrameMs = bare.firstFrameMs();
    m.firstFrameMs = monitor.firstFrameMs();
    if (board) {
        board->waitConfigured();
        board->lines.discard();
    }
    std::this_thread::sleep_for(seconds(2));
    const std::size_t bareFrames0 = bare.frames().size(), monitorFrames0 = monitor.frames().size();
    const std::vector<double> percent = cpuPercentOver({&bare, &monitor}, seconds(c.seconds));
    b.cpuPercent = percent[0];
    m.cpuPercent = percent[1];
    // Both must have kept drawing at their cap (60 a second) for the span to
    // compare anything: a window that the server reports as covered is not
    // drawn at all.
    const double minFrames = 0.8 * 60.0 * c.seconds;
    if (double(bare.frames().size() - bareFrames0) < minFrames ||
        double(monitor.frames().size() - monitorFrames0) < minFrames)
        throw std::runtime_error("a window stopped drawing while the two ran together");
    if (board) board->lines.discard();
    return {b, m};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double minimum(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

void run(const Config& c) {
    // Row names in order of first appearance; per row: ratios, CPU, first frames.
    std::vector<std::string> rows;
    std::map<std::string, std::vector<double>> ratios, cpu, first;
    auto record = [&](const std::string& row, const Run& r, double bareCpu) {
        if (!cpu.count(row)) rows.push_back(row);
        cpu[row].push_back(r.cpuPercent);
        first[row].push_back(r.firstFrameMs);
        if (bareCpu > 0) ratios[row].push_back(r.cpuPercent / bareCpu);
    };

    // Each monitor run is paired with a bare-window run right next to it, so
    // that the two see nearly the same load; odd rounds run the bare window
    // first, even rounds second, so a load that rises or falls over a pair
    // favours neither.
    auto pair = [&](int round, const std::string& row, const std::string& path, bool withBoard) {
        Run bare, monitor;
        // Runs `measureWith` with the simulated board, or with none (and the
        // device absent).
        auto onLink = [&](auto measureWith) {
            if (withBoard) {
                Simulator board({c.sim, c.link, c.ptyList, 19, 250, ""});
                measureWith(&board);
            } else {
                if (exists(c.link)) throw std::runtime_error(c.link + " exists: the no-board run would open it");
                measureWith(nullptr);
            }
        };
        auto runMonitor = [&] { onLink([&](Simulator* board) { monitor = measure(path, c, board); }); };
        if (c.together) {
            onLink([&](Simulator* board) { std::tie(bare, monitor) = measureTogether(path, c, board); });
        } else if (round % 2) {
            bare = measure(c.bare, c, nullptr);
            runMonitor();
        } else {
            runMonitor();
            bare = measure(c.bare, c, nullptr);
        }
        record("bare window", bare, 0);
        record(row, monitor, bare.cpuPercent);
        std::printf("round %d: %-24s %5.1f %% against bare %5.1f %% = %.3f x (first frames %.0f / %.0f ms)\n", round,
                    row.c_str(), monitor.cpuPercent, bare.cpuPercent, monitor.cpuPercent / bare.cpuPercent,
                    monitor.firstFrameMs, bare.firstFrameMs);
    };
    for (int round = 1; round <= c.rounds; ++round) {
        for (const auto& [label, path] : c.monitors) pair(round, label + ", no board", path, false);
        for (const auto& [label, path] : c.monitors) pair(round, label + ", board", path, true);
    }

    std::printf("\n%d rounds, CPU over %d s per run%s\n", c.rounds, c.seconds,
                c.together ? ", each pair at the same time" : ", each pair one after the other");
    std::printf("%-28s %17s %17s %23s\n", "", "CPU % min / med", "x bare min / med", "first frame ms min / med");
    for (const auto& row : rows) {
        const auto& r = ratios[row];
        std::printf("%-28s %7.1f / %7.1f ", row.c_str(), minimum(cpu[row]), median(cpu[row]));
        if (r.empty())
            std::printf("%17s ", "1");
        else
            std::printf("%7.3f / %7.3f ", minimum(r), median(r));
        std::printf("%11.0f / %9.0f\n", minimum(first[row]), median(first[row]));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 9) {
        std::fprintf(stderr,
                     "usage: cpu-ratio-meter ROUNDS SECONDS BARE SIM STAMP_LIB LINK PTY_LIST [LABEL=]MONITOR...\n");
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Config c;
    c.rounds = std::max(1, std::atoi(argv[1]));
    c.seconds = std::max(1, std::atoi(argv[2]));
    c.bare = argv[3];
    c.sim = argv[4];
    c.stampLib = argv[5];
    c.link = argv[6];
    c.ptyList = argv[7];
    const char* together = std::getenv("TOGETHER");
    c.together = together && std::string(together) == "1";
    c.monitors = labelledPrograms(argc, argv, 8, "monitor");
    try {
        run(c);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cpu-ratio-meter: %s\n", e.what());
        return 1;
    }
    return 0;
}
