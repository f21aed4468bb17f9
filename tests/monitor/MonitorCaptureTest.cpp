// The real firmata-monitor recording its link (--record): a session with the
// simulated board recorded, read back by firmata-decode and played back by
// the simulator (--replay --expect) into a second monitor, which must send
// the same bytes and show the same values at the same time; and a recording
// that runs out of room, which stops with one line while the monitor goes
// on.
//
// Each monitor gets a device of the test's own (DeviceLink.h), so nothing
// here needs root or /dev/COM2. Each run lets the monitor pass its 10 s
// settle delay.

// GoogleTest before Xlib (through MonitorWindow.cpp only), whose macros clash.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "DeviceLink.h"
#include "MonitorPicture.h"
#include "MonitorProcess.h"
#include "MonitorWindow.h"
#include "RunProgram.h"
#include "SimHarness.h"
#include "TempFile.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// The analog rows and the digital row of the column, as drawn.
std::vector<std::string> readings(const MonitorWindow& window) {
    const Picture shot = window.grab();
    std::vector<std::string> rows;
    for (int r = 0; r <= 8; ++r) rows.push_back(readText(shot, COLUMN_X, columnBaseline(r), 24));
    return rows;
}

bool eventually(const std::function<bool()>& holds, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (holds()) return true;
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
}

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Bytes per end ("board", "host") in the chunk lines of a capture, counted
// from the file's text itself.
std::map<std::string, size_t> chunkBytes(const std::string& path) {
    std::map<std::string, size_t> bytes;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string time, kind, byte;
        words >> time >> kind;
        if (kind != "board" && kind != "host") continue;
        while (words >> byte) ++bytes[kind];
    }
    return bytes;
}

// The host's chunk lines of a capture, in order: what each write took, as
// its hex text.
std::vector<std::string> hostWrites(const std::string& path) {
    std::vector<std::string> writes;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string time, kind;
        words >> time >> kind;
        if (kind != "host") continue;
        std::string rest;
        std::getline(words, rest);
        writes.push_back(rest.substr(rest.find_first_not_of(' ')));
    }
    return writes;
}

// The point of a run where the screens are compared: 12.5 s after the link
// opened. The simulator below sends its readings and toggles pin 8 once a
// second from the link's opening on, so this is half a second from any
// change either way.
constexpr auto COMPARE_AT = 12500ms;
// How long a recorded run lasts from the link's opening.
constexpr auto RUN_FOR = 15s;

class MonitorCapture : public testing::Test {
protected:
    void TearDown() override {
        if (HasFailure() && monitor) std::printf("monitor console:\n%s\n", monitor->output().c_str());
    }
    // Starts a monitor on `device` and waits until the simulator `sim` says
    // the monitor opened the line; returns that moment.
    Clock::time_point start(SimProcess& sim, const std::string& device, std::vector<std::string> args) {
        args.insert(args.begin(), device);
        monitor = std::make_unique<MonitorProcess>(FIRMATA_MONITOR, args);
        EXPECT_FALSE(sim.waitLine("host connected", 20000).empty()) << "the monitor did not open the line";
        const Clock::time_point opened = Clock::now();
        EXPECT_TRUE(window.find(20s)) << "no 800x300 window appeared";
        return opened;
    }
    MonitorWindow window;
    std::unique_ptr<MonitorProcess> monitor;
};

}  // namespace

TEST_F(MonitorCapture, ARecordedSessionDecodesWholeAndReplaysIntoTheSameBytesAndTheSameScreen) {
    TempFile capture("");
    std::vector<std::string> recorded;
    {
        SimProcess sim({"--once", "--interval", "1000"});
        ASSERT_FALSE(sim.slavePath().empty());
        DeviceLink device(sim.slavePath());
        const auto opened = start(sim, device.path(), {"--record", capture.path});
        if (HasFatalFailure()) return;
        std::this_thread::sleep_until(opened + COMPARE_AT);
        recorded = readings(window);
        std::this_thread::sleep_until(opened + RUN_FOR);
        ASSERT_TRUE(window.pressEscape());
        ASSERT_EQ(monitor->finish(10s), 0);
        EXPECT_EQ(sim.waitExit(5000), 0);
    }
    // Values had arrived by then: the comparison below means something.
    for (int input = 0; input < 8; ++input)
        EXPECT_NE(recorded[size_t(input)], "Analog " + std::to_string(input) + " -1") << "no reading yet";

    // Every byte of the capture is in exactly one decoded message, and every
    // message is one the client knows; at most the board's last message was
    // cut off by the link closing.
    const ProgramResult decoded = runProgram(FIRMATA_DECODE, {capture.path, "--json"}, 30000);
    ASSERT_EQ(decoded.exitStatus, 0) << decoded.err;
    std::map<std::string, size_t> accounted;
    std::map<std::string, size_t> names;
    size_t cutOff = 0;
    std::istringstream lines(decoded.out);
    std::string line;
    while (std::getline(lines, line)) {
        const nlohmann::json j = nlohmann::json::parse(line);
        EXPECT_FALSE(j.contains("error")) << line;
        const std::string from = j["from"];
        if (from != "board" && from != "host") continue;
        accounted[from] += (j["bytes"].get<std::string>().size() + 1) / 3;
        if (j.contains("cut_off")) ++cutOff;
        else ++names[from + " " + j["message"].get<std::string>()];
    }
    EXPECT_EQ(accounted, chunkBytes(capture.path));
    EXPECT_LE(cutOff, 1u);
    EXPECT_GE(names["board ANALOG"], 8u * 3);  // readings at 11, 12, 13 and 14 s
    EXPECT_EQ(names["board REPORT_VERSION"], 1u);
    EXPECT_EQ(names["board REPORT_FIRMWARE"], 1u);
    EXPECT_EQ(names["host SET_PIN_MODE"], 3u);
    EXPECT_EQ(names["host REPORT_ANALOG"], 8u);
    EXPECT_GE(names["host ANALOG"], 10u);  // the servo sweep, one write per degree
    // The configuration is one write, the first frame's output writes the
    // next; each later servo write is a write of its own.
    const std::vector<std::string> writes = hostWrites(capture.path);
    ASSERT_GE(writes.size(), 2u);
    EXPECT_EQ(writes[0], "F4 30 01 D6 00 F4 08 00 D1 01 F4 00 04 D0 00 C0 02 C1 02 C2 02 C3 02 C4 02 C5 02 C6 02 C7 02");
    EXPECT_EQ(writes[1], "96 00 00 E0 00 00");
    EXPECT_EQ(writes.size(), names["host ANALOG"] + 1);

    // Played back into a second monitor: the same bytes from it, the same
    // values on its screen at the same time.
    SimProcess replay({"--replay", capture.path, "--expect"});
    ASSERT_FALSE(replay.slavePath().empty());
    DeviceLink device(replay.slavePath());
    const auto opened = start(replay, device.path(), {});
    if (HasFatalFailure()) return;
    std::this_thread::sleep_until(opened + COMPARE_AT);
    EXPECT_EQ(readings(window), recorded);
    EXPECT_FALSE(replay.waitLine("expect: the host sent the capture's", 20000).empty());
    ASSERT_TRUE(window.pressEscape());
    EXPECT_EQ(monitor->finish(10s), 0);
    EXPECT_EQ(replay.waitExit(5000), 0);
}

TEST_F(MonitorCapture, AFullDiskStopsTheRecordingWithOneLineAndTheMonitorGoesOn) {
    TempFile capture("");
    SimProcess sim({});
    ASSERT_FALSE(sim.slavePath().empty());
    DeviceLink device(sim.slavePath());
    monitor = std::make_unique<MonitorProcess>(FIRMATA_MONITOR,
                                               std::vector<std::string>{device.path(), "--record", capture.path});
    // A file size limit of 4 KiB, which the streaming readings pass within a
    // second; past it a write fails (EFBIG) and the signal that would kill
    // the monitor (SIGXFSZ, which the recorder ignores) is harmless.
    constexpr rlim_t LIMIT = 4096;
    const rlimit limit{LIMIT, LIMIT};
    ASSERT_EQ(prlimit(monitor->pid(), RLIMIT_FSIZE, &limit, nullptr), 0);
    ASSERT_TRUE(window.find(20s));

    const std::string stopped = "OF_ERROR: ofCaptureWriter: recording to " + capture.path + " stopped: ";
    ASSERT_TRUE(eventually([&] { return count(monitor->output(), stopped) == 1; }, 30s)) << monitor->output();
    struct stat info {};
    ASSERT_EQ(stat(capture.path.c_str(), &info), 0);
    EXPECT_LE(info.st_size, off_t(LIMIT));

    // The monitor goes on: the readings keep changing on screen, and the
    // console says it once.
    const std::string before = readings(window)[0];
    EXPECT_TRUE(eventually([&] { return readings(window)[0] != before; }, 5s)) << before;
    ASSERT_EQ(monitor->finish(0ms), -1) << "the monitor ended";
    ASSERT_TRUE(window.pressEscape());
    EXPECT_EQ(monitor->finish(10s), 0);
    EXPECT_EQ(count(monitor->output(), "ofCaptureWriter"), 1u) << monitor->output();

    // What was recorded still reads back. The limit usually falls inside a
    // line, which is then marked as cut off; rarely it falls right after a
    // line break, and the capture is whole.
    std::ifstream file(capture.path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    const bool lineCut = text.back() != '\n';
    const ProgramResult decoded = runProgram(FIRMATA_DECODE, {capture.path}, 30000);
    EXPECT_EQ(decoded.exitStatus, lineCut ? 1 : 0) << decoded.err;
    EXPECT_NE(decoded.out.find("REPORT_FIRMWARE 2.5 firmata-board-sim"), std::string::npos) << decoded.out;
    EXPECT_EQ(count(decoded.out, "skipped: cut off: the last line has no line break"), lineCut ? 1u : 0u)
        << decoded.out;
}
