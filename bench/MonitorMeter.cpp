// monitor-meter: whole-program figures of firmata-monitor against
// firmata-board-sim, on the X display given by $DISPLAY (bench/whole-program
// runs it under a private Xvfb). Two runs, each with a simulator of its own
// linked at --link (as root, e.g. /dev/COM2):
//
//   1. The board streams as it does by default (8 analog inputs every 19 ms,
//      pin 8 toggling every 250 ms). Measured: exec to first frame, frame
//      rate and frame periods (from the swap-stamp preload), CPU use,
//      click-to-wire latency (a press in the output square until the
//      simulator decodes the digital message for pin 48), board-to-screen
//      latency (the simulator sending a pin 8 change until the input square's
//      cross changes on screen), peak RSS.
//   2. The board streams at full line rate (analog inputs every 1 ms, more
//      than the 5,760 bytes/s line carries). Measured: CPU use, frame rate.
//   3. As run 1, with the board on the network: the simulator listens on a
//      free loopback port (--tcp-listen) and the monitor connects to it
//      (tcp://127.0.0.1:PORT). Measured: frame rate, CPU, click-to-wire and
//      board-to-screen latency, beside run 1's serial figures.
//
// Usage: monitor-meter SIM MONITOR SWAP_STAMP_LIB LINK PTY_LIST_FILE
// Each simulator's pty path is appended to PTY_LIST_FILE as soon as it is
// known, so the calling script can remove a link left behind.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ChildProcess.h"
#include "CpuTime.h"
#include "LineReader.h"
#include "MonitorWindow.h"
#include "Simulator.h"
#include "StampedProgram.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

struct Paths {
    std::string sim, monitor, stampLib, link, ptyList;
};

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    const std::size_t i = std::min(v.size() - 1, std::size_t(std::ceil(p / 100.0 * double(v.size()))) - 1);
    return v[i];
}

void printLatency(const char* what, const std::vector<double>& v, int asked) {
    std::printf("%-34s p50 %6.2f ms  p99 %6.2f ms  max %6.2f ms  (%zu of %d)\n", what, percentile(v, 50),
                percentile(v, 99), v.empty() ? NAN : *std::max_element(v.begin(), v.end()), v.size(), asked);
}

// Frame rate, frame periods and CPU use over `span`; returns the fps.
double measureFrames(StampedProgram& monitor, Simulator& sim, Clock::duration span, const char* label) {
    sim.lines.discard();
    const auto t0 = Clock::now();
    const double cpu0 = cpuSecondsOf(monitor.process().pid());
    std::this_thread::sleep_for(span);
    const double cpu1 = cpuSecondsOf(monitor.process().pid());
    const auto t1 = Clock::now();

    std::vector<Clock::time_point> all = monitor.frames();
    std::vector<double> periods;
    Clock::time_point first{}, last{};
    int frames = 0;
    for (std::size_t i = 1; i < all.size(); ++i) {
        if (all[i - 1] < t0 || all[i] > t1) continue;
        if (frames == 0) first = all[i - 1];
        last = all[i];
        ++frames;
        periods.push_back(ms(all[i] - all[i - 1]));
    }
    const double fps = frames > 0 ? frames / (ms(last - first) / 1000.0) : 0;
    double mean = 0, var = 0;
    for (double p : periods) mean += p;
    mean /= std::max<std::size_t>(1, periods.size());
    for (double p : periods) var += (p - mean) * (p - mean);
    const double sd = std::sqrt(var / std::max<std::size_t>(1, periods.size()));

    // Cross-check: the sweep writes a new whole degree to the servo every
    // 10 ready frames. The simulated board keeps pin 0 as its serial port
    // and refuses servo mode there, so it decodes the writes as analog
    // values for pin 0 ("pwm 0 = N ignored: ..."); either form is a write.
    int servoWrites = 0;
    for (const auto& line : sim.lines.takeAll())
        servoWrites += contains(line.text, "] servo 0 = ") || contains(line.text, "] pwm 0 = ");
    const double cpuPercent = 100.0 * (cpu1 - cpu0) / (ms(t1 - t0) / 1000.0);

    std::printf("[%s]\n", label);
    std::printf("  frames per second                %6.2f  (servo writes x10: %.2f)\n", fps,
                10.0 * servoWrites / (ms(t1 - t0) / 1000.0));
    std::printf("  frame period                     mean %.2f ms  sd %.2f ms  p1 %.2f  p50 %.2f  p99 %.2f  max %.2f ms\n",
                mean, sd, percentile(periods, 1), percentile(periods, 50), percentile(periods, 99),
                periods.empty() ? NAN : *std::max_element(periods.begin(), periods.end()));
    std::printf("  monitor CPU                      %6.2f %% of one core over %.1f s\n", cpuPercent, ms(t1 - t0) / 1000);
    return fps;
}

std::vector<double> measureClicks(MonitorWindow& window, Simulator& sim, int clicks) {
    std::mt19937 random(7);
    std::vector<double> latencies;
    sim.lines.discard();
    for (int k = 0; k < clicks; ++k) {
        // The centre of the output square (20..120, 30..130).
        const auto t0 = Clock::now();
        window.press(70, 80);
        LineReader::Line line;
        const bool seen = sim.lines.waitFor([](const std::string& s) { return contains(s, "] port 6 = "); }, seconds(2), line);
        window.release(70, 80);
        if (seen) latencies.push_back(ms(line.at - t0));
        // A random pause, so the clicks fall at every phase of the frame.
        std::this_thread::sleep_for(milliseconds(60 + random() % 40));
    }
    return latencies;
}

std::vector<double> measureBoardToScreen(MonitorWindow& window, Simulator& sim, int changes) {
    std::vector<double> latencies;
    sim.lines.discard();
    for (int k = 0; k < changes; ++k) {
        LineReader::Line line;
        if (!sim.lines.waitFor([](const std::string& s) { return contains(s, "sent port 1 = "); }, seconds(2), line)) continue;
        const bool high = contains(line.text, "pin 8 high");
        const auto deadline = line.at + seconds(1);
        // The input square's cross passes through its centre (200, 80).
        while (Clock::now() < deadline) {
            if (window.anyWhiteAround(200, 80, 2) == high) {
                latencies.push_back(ms(Clock::now() - line.at));
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    return latencies;
}

void stopWithEscape(MonitorWindow& window, StampedProgram& monitor) {
    window.key("Escape");
    ChildProcess& p = monitor.process();
    if (!p.waitExit(5000)) {
        std::printf("  the monitor did not end on Escape\n");
        return;
    }
    std::printf("  exit on Escape                   status %d\n", WIFEXITED(p.exitStatus()) ? WEXITSTATUS(p.exitStatus()) : -1);
    std::printf("  peak resident memory             %ld KiB\n", p.usage().ru_maxrss);
}

// A loopback port nothing listens on now.
int freeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0)
        throw std::runtime_error("no loopback port");
    ::close(fd);
    return ntohs(a.sin_port);
}

// Run 1 and run 3: the default streams, the frames, both latencies. `listenOn`
// empty: the board on its pty at the link; else on the network there.
void runDefaultStreams(const Paths& paths, const std::string& listenOn, const std::string& title, const char* label) {
    const int clicks = 60, changes = 60;
    Simulator sim({paths.sim, paths.link, paths.ptyList, 19, 250, listenOn});
    const std::vector<std::string> device = listenOn.empty() ? std::vector<std::string>{} : std::vector<std::string>{"tcp://" + listenOn};
    StampedProgram monitor(paths.monitor, paths.stampLib, device);
    if (!monitor.waitFirstFrame(seconds(20))) throw std::runtime_error("the monitor drew no frame");
    const double firstFrame = monitor.firstFrameMs();
    MonitorWindow window;
    if (!window.find(800, 300, seconds(10))) throw std::runtime_error("no 800x300 window");
    std::printf("[%s]\n", title.c_str());
    std::printf("  exec to first frame              %6.1f ms\n", firstFrame);
    sim.waitConfigured();
    std::this_thread::sleep_for(seconds(1));
    measureFrames(monitor, sim, seconds(10), label);
    printLatency("  click to wire", measureClicks(window, sim, clicks), clicks);
    printLatency("  board to screen", measureBoardToScreen(window, sim, changes), changes);
    stopWithEscape(window, monitor);
}

void run(const Paths& paths) {
    runDefaultStreams(paths, "", "run 1: default streams: 8 analog inputs every 19 ms, pin 8 toggling every 250 ms",
                      "run 1: ready, default streams");
    {
        Simulator sim({paths.sim, paths.link, paths.ptyList, 1, 250, ""});
        StampedProgram monitor(paths.monitor, paths.stampLib);
        if (!monitor.waitFirstFrame(seconds(20))) throw std::runtime_error("the monitor drew no frame");
        MonitorWindow window;
        if (!window.find(800, 300, seconds(10))) throw std::runtime_error("no 800x300 window");
        sim.waitConfigured();
        std::this_thread::sleep_for(seconds(2));
        measureFrames(monitor, sim, seconds(10), "run 2: full line rate (analog every 1 ms, 5,760 bytes/s)");
        stopWithEscape(window, monitor);
    }
    const std::string address = "127.0.0.1:" + std::to_string(freeLoopbackPort());
    runDefaultStreams(paths, address, "run 3: as run 1, the board on the network: tcp://" + address + " over loopback",
                      "run 3: ready, default streams, over TCP");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: monitor-meter SIM MONITOR SWAP_STAMP_LIB LINK PTY_LIST_FILE\n");
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    try {
        run({argv[1], argv[2], argv[3], argv[4], argv[5]});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "monitor-meter: %s\n", e.what());
        return 1;
    }
    return 0;
}
