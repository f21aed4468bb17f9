// panel-cost-meter: the panel's CPU use as a multiple of a bare window's of
// the same size, with the 70-pin simulated board streaming all its analog
// inputs, on the X display given by $DISPLAY (bench/panel-cost runs it under
// a private Xvfb wide enough for two such windows side by side).
//
// Each round starts the simulator on a pty of its own, a bare window of the
// panel's size for 70 pins (moved to the right, since freeglut does not draw
// a covered window) and the panel on the simulator's pty; once the panel has
// built its view and switched on the analog inputs' reporting, and 2 s
// later, both programs' CPU (user + system, all threads) is taken over the
// same span, so that load from other work falls on both alike. Also
// reported: exec to first frame of each (the swap-stamp preload marks it).
// Extra panels given as LABEL=PATH (another build) run in the same rounds;
// a PANEL may carry options after its path, separated by spaces
// ("whole=/path/firmata-panel --whole-frames"). Each round line also gives
// both programs' frames shown per second (swaps, or copies for a window
// with kept frames, which shows nothing on a frame where nothing changed).
//
// Usage: panel-cost-meter ROUNDS SECONDS BARE SIM STAMP_LIB [LABEL=]PANEL...

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "I2CArea.h"
#include "MonitorWindow.h"
#include "PanelLayout.h"
#include "Simulator.h"
#include "StampedProgram.h"
#include <firmata-client/firmataProtocol.h>

namespace {
using std::chrono::seconds;

constexpr int BOARD_PINS = 70, BOARD_ANALOG_INPUTS = 16;

struct Config {
    int rounds = 3;
    int seconds = 8;
    std::string bare, sim, stampLib;
    std::vector<std::pair<std::string, std::string>> panels;  // label, path
};

struct Pair {
    double bareCpu = 0, panelCpu = 0, bareFirstMs = 0, panelFirstMs = 0;
    double bareFps = 0, panelFps = 0;
};

// "PATH ARG..." split at its spaces.
std::vector<std::string> words(const std::string& s) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < s.size()) {
        const std::size_t end = std::min(s.find(' ', at), s.size());
        if (end > at) out.push_back(s.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

Pair measure(const std::string& panelCommand, const Config& c) {
    std::vector<std::string> panelArgs = words(panelCommand);
    if (panelArgs.empty()) throw std::runtime_error("an empty panel command");
    const std::string panelPath = panelArgs.front();
    panelArgs.erase(panelArgs.begin());
    int width = 0, height = 0;
    // The board's last pins are its analog inputs, in rows of their own height.
    std::vector<bool> plotRows(BOARD_PINS, false);
    for (int pin = BOARD_PINS - BOARD_ANALOG_INPUTS; pin < BOARD_PINS; ++pin) plotRows[std::size_t(pin)] = true;
    PanelLayout::preferredSize(plotRows, width, height);
    // The simulated board lists I2C pins: the panel opens wide enough for
    // its I2C area beside the columns too.
    width = std::max(width, I2CArea::windowWidth(PanelLayout::forWindow(plotRows, width, height).columns()));
    Simulator::Options simulator;
    simulator.program = c.sim;  // on a pty of its own, no link
    Simulator board(simulator);
    StampedProgram bare(c.bare, c.stampLib, {std::to_string(width), std::to_string(height)});
    if (!bare.waitFirstFrame(seconds(20))) throw std::runtime_error(c.bare + " drew no frame");
    {
        MonitorWindow window;
        if (!window.find(width, height, std::chrono::seconds(5)))
            throw std::runtime_error("the bare window is not on the screen");
        window.placeAt(width + 16, 0);
    }
    panelArgs.insert(panelArgs.begin(), board.pty());
    StampedProgram panel(panelPath, c.stampLib, panelArgs);
    if (!panel.waitFirstFrame(seconds(20))) throw std::runtime_error(panelPath + " drew no frame");
    // The last analog input the client keeps a table for reports.
    const int inputs = std::min(BOARD_ANALOG_INPUTS, TOTAL_ANALOG_PINS);
    board.waitForLine("analog " + std::to_string(inputs - 1) + " reporting on");
    board.lines.discard();
    std::this_thread::sleep_for(seconds(2));
    const std::size_t bareFrames0 = bare.frames().size(), panelFrames0 = panel.frames().size();
    const std::vector<double> percent = cpuPercentOver({&bare, &panel}, seconds(c.seconds));
    const double minFrames = 0.8 * 60.0 * c.seconds;
    const std::size_t bareFrames = bare.frames().size() - bareFrames0, panelFrames = panel.frames().size() - panelFrames0;
    if (double(bareFrames) < minFrames || double(panelFrames) < minFrames)
        throw std::runtime_error("a window stopped drawing while the two ran together (frames: bare " +
                                 std::to_string(bareFrames) + ", panel " + std::to_string(panelFrames) + ")");
    board.lines.discard();
    return {percent[0],           percent[1],
            bare.firstFrameMs(),  panel.firstFrameMs(),
            double(bareFrames) / c.seconds, double(panelFrames) / c.seconds};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void run(const Config& c) {
    std::map<std::string, std::vector<double>> ratios, firstDelta, first, bareFirst, bareCpu;
    for (int round = 1; round <= c.rounds; ++round)
        for (const auto& [label, path] : c.panels) {
            const Pair p = measure(path, c);
            ratios[label].push_back(p.panelCpu / p.bareCpu);
            first[label].push_back(p.panelFirstMs);
            bareFirst[label].push_back(p.bareFirstMs);
            firstDelta[label].push_back(p.panelFirstMs - p.bareFirstMs);
            bareCpu[label].push_back(p.bareCpu);
            std::printf("round %d: %-12s %5.1f %% against bare %5.1f %% = %.3f x (first frames %.0f / %.0f ms, "
                        "frames shown %.1f / %.1f per s)\n",
                        round, label.c_str(), p.panelCpu, p.bareCpu, p.panelCpu / p.bareCpu, p.panelFirstMs,
                        p.bareFirstMs, p.panelFps, p.bareFps);
        }
    std::printf("\n%d rounds, CPU over %d s, each pair at the same time, 70-pin board streaming\n", c.rounds, c.seconds);
    std::printf("%-12s %17s %13s %22s %24s\n", "", "x bare min / med", "bare CPU med", "first frame ms, med",
                "minus bare's, min / med / max");
    for (const auto& [label, path] : c.panels) {
        const auto& r = ratios[label];
        const auto& d = firstDelta[label];
        std::printf("%-12s %7.3f / %7.3f %11.1f %% %10.0f (bare %.0f) %8.0f / %5.0f / %5.0f\n", label.c_str(),
                    *std::min_element(r.begin(), r.end()), median(r), median(bareCpu[label]), median(first[label]),
                    median(bareFirst[label]), *std::min_element(d.begin(), d.end()), median(d),
                    *std::max_element(d.begin(), d.end()));
    }
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 7) {
        std::fprintf(stderr, "usage: panel-cost-meter ROUNDS SECONDS BARE SIM STAMP_LIB [LABEL=]PANEL...\n");
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Config c;
    c.rounds = std::max(1, std::atoi(argv[1]));
    c.seconds = std::max(1, std::atoi(argv[2]));
    c.bare = argv[3];
    c.sim = argv[4];
    c.stampLib = argv[5];
    c.panels = labelledPrograms(argc, argv, 6, "panel");
    try {
        run(c);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "panel-cost-meter: %s\n", e.what());
        return 1;
    }
    return 0;
}
