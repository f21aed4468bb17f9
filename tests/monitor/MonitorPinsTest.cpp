// The real firmata-monitor with pins of its command line, against the
// simulated 20-pin board (firmata-board-sim --board uno): what the window
// shows, the configuration on the wire (as the simulator decodes it, with
// the raw bytes of each message), and a click that toggles the output pin.
// Then --check against the simulated 70-pin board, with all 16 analog
// inputs in a taller window, on the standard and on the configurable
// firmware. The monitor's device is a symlink of the test's own, in a
// private temporary directory, to the simulator's pty.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DeviceLink.h"
#include "MonitorPicture.h"
#include "MonitorProcess.h"
#include "MonitorWindow.h"
#include "SimHarness.h"

using namespace std::chrono_literals;

namespace {

// The column and labels as read from a screenshot: rows 0..9.
std::vector<std::string> columnOf(const Picture& shot) {
    std::vector<std::string> rows;
    for (int row = 0; row < 10; ++row) rows.push_back(readText(shot, COLUMN_X, columnBaseline(row), 40));
    return rows;
}

std::string join(const std::vector<std::string>& rows) {
    std::string s;
    for (const auto& r : rows) s += "\n  " + r;
    return s;
}

// Photographs the window until `holds` is true of the shot, up to `timeout`.
template <typename Holds>
bool waitForShot(const MonitorWindow& window, Picture& shot, std::chrono::milliseconds timeout, Holds holds) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        shot = window.grab();
        if (holds(shot)) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(100ms);
    }
}

// Whether `text` is `prefix`, one or more digits and, when `decimals` is
// not 0, a point and exactly that many digits ("Servo 9 14.4000187").
bool isNumberRow(const std::string& text, const std::string& prefix, int decimals = 0) {
    if (text.compare(0, prefix.size(), prefix) != 0) return false;
    auto digitsFrom = [&](std::size_t i) {
        std::size_t j = i;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
        return j - i;
    };
    std::size_t i = prefix.size();
    const std::size_t whole = digitsFrom(i);
    if (whole == 0) return false;
    i += whole;
    if (decimals == 0) return i == text.size();
    if (i >= text.size() || text[i] != '.') return false;
    return digitsFrom(i + 1) == std::size_t(decimals) && i + 1 + decimals == text.size();
}

bool white(const Picture& p, int x, int y) { return p.at(x, y) == Rgb{255, 255, 255}; }

}  // namespace

class MonitorOnUno : public testing::Test {
protected:
    void TearDown() override {
        if (!HasFailure()) return;
        if (monitor) std::printf("monitor console:\n%s\n", monitor->output().c_str());
        std::printf("simulator console:\n");
        for (const std::string& line : sim.lines()) std::printf("%s\n", line.c_str());
    }

    void start(const std::vector<std::string>& pins) {
        std::vector<std::string> args{device.path()};
        args.insert(args.end(), pins.begin(), pins.end());
        monitor = std::make_unique<MonitorProcess>(FIRMATA_MONITOR, args);
    }

    // Torn down in reverse: the monitor goes before its device and the
    // simulator.
    SimProcess sim{{"--board", "uno", "--trace-bytes"}};
    DeviceLink device{sim.slavePath()};
    MonitorWindow window;
    std::unique_ptr<MonitorProcess> monitor;
};

TEST_F(MonitorOnUno, ShowsConfiguresAndDrivesThePinsOfItsCommandLine) {
    start({"--output", "13", "--input", "2", "--servo", "9", "--analog", "6"});
    ASSERT_TRUE(window.find(20s)) << "no 800x300 window appeared";

    // Waiting for the board: the labels name pins 13 and 2; the column has
    // six analog rows, then pin 2's and the servo's, and nothing below.
    MonitorView waiting{false, false, {}};
    for (int i = 0; i < 6; ++i) waiting.column.push_back("Analog " + std::to_string(i) + " -1");
    waiting.column.push_back("Digital 2 -1");
    waiting.column.push_back("Servo 9 0.0000000");
    waiting.outputLabel = "Pin 13 OUTPUT";
    waiting.inputLabel = "Pin 2 INPUT";
    const Picture want = expectedWindow(waiting);
    Picture shot;
    EXPECT_TRUE(waitForShot(window, shot, 5s, [&](const Picture& p) { return p.pixels == want.pixels; }))
        << "column as read:" << join(columnOf(shot));

    // The configuration, message by message as the board received it: pin
    // 13 output, pin 2 input (port 0 reporting), pin 9 servo, analog inputs
    // 0..5 with the value 2; then pin 13 (port 1) written 0 and the servo
    // written 0.
    ASSERT_FALSE(sim.waitLine("] servo 9 = 0", 40000).empty()) << "the configuration did not arrive";
    EXPECT_EQ(hexText(tracedBytes(sim.lines())),
              "F4 0D 01 D1 00 F4 02 00 D0 01 F4 09 04 D1 00 "
              "C0 02 C1 02 C2 02 C3 02 C4 02 C5 02 91 00 00 E9 00 00");
    for (const std::string& line : sim.lines()) EXPECT_EQ(line.find("ignored"), std::string::npos) << line;

    // Running: the six inputs show the simulator's waves, pin 2 reads 0,
    // the servo sweeps.
    EXPECT_TRUE(waitForShot(window, shot, 10s, [&](const Picture& p) {
        const std::vector<std::string> rows = columnOf(p);
        for (int i = 0; i < 6; ++i)
            if (!isNumberRow(rows[i], "Analog " + std::to_string(i) + " ")) return false;
        return rows[6] == "Digital 2 0" && isNumberRow(rows[7], "Servo 9 ", 7) && rows[8].empty() && rows[9].empty();
    })) << "column as read:" << join(columnOf(shot));
    EXPECT_FALSE(sim.waitLine("] servo 9 = 5", 10000).empty()) << "the servo on pin 9 does not sweep";
    EXPECT_EQ(readText(shot, 20, 20, 15), "Pin 13 OUTPUT");
    EXPECT_EQ(readText(shot, 150, 20, 15), "Pin 2 INPUT");

    // A click in the output square drives pin 13 high, and the cross shows
    // (a point on each of its lines).
    auto cross = [](const Picture& p) { return white(p, 40, 50) && white(p, 100, 50); };
    EXPECT_FALSE(cross(shot));
    ASSERT_TRUE(window.click(70, 80));
    EXPECT_FALSE(sim.waitLine("(pin 13 high)", 10000).empty());
    EXPECT_TRUE(waitForShot(window, shot, 3s, cross));
    EXPECT_TRUE(savePng(shot, std::string(SCREENSHOT_DIR) + "/monitor-uno.png"));

    ASSERT_TRUE(window.pressEscape());
    EXPECT_EQ(monitor->finish(10s), 0);
}

// --servo none --analog 0: the column holds the input's row alone, and
// nothing of a servo goes out.
TEST_F(MonitorOnUno, WithoutServoOrAnalogInputsTheColumnHoldsTheInputAlone) {
    start({"--servo", "none", "--analog", "0", "--output", "13"});
    ASSERT_TRUE(window.find(20s)) << "no 800x300 window appeared";
    ASSERT_FALSE(sim.waitLine("] port 1 = 00000000", 40000).empty()) << "the first write did not arrive";
    EXPECT_EQ(hexText(tracedBytes(sim.lines())), "F4 0D 01 D1 00 F4 08 00 D1 01 91 00 00");
    MonitorView view{false, false, {"Digital 8 0"}};
    view.outputLabel = "Pin 13 OUTPUT";
    const Picture want = expectedWindow(view);
    Picture shot;
    EXPECT_TRUE(waitForShot(window, shot, 5s, [&](const Picture& p) { return p.pixels == want.pixels; }))
        << "column as read:" << join(columnOf(shot));
    std::this_thread::sleep_for(1s);
    for (const std::string& line : sim.lines()) EXPECT_EQ(line.find("servo"), std::string::npos) << line;
    ASSERT_TRUE(window.pressEscape());
    EXPECT_EQ(monitor->finish(10s), 0);
}

// --check on the 70-pin board: the two pin queries go out first, then the
// set-up without what the board cannot do (a servo on pin 0, its serial
// line), said once on the console with the reason (`leftOut`); no servo
// write follows. All 16 analog inputs are set up and shown, in a window of
// 380 pixels. `simArgs` pick the board's firmware.
void checkOnLargeBoard(std::vector<std::string> simArgs, const std::string& leftOut) {
    simArgs.push_back("--trace-bytes");
    SimProcess sim(simArgs);
    DeviceLink device(sim.slavePath());
    MonitorWindow window(380);
    MonitorProcess monitor(FIRMATA_MONITOR, {device.path(), "--check", "--analog", "16"});
    ASSERT_TRUE(window.find(20s)) << "no 800x380 window appeared";

    ASSERT_FALSE(sim.waitLine("] port 6 = 00000000", 40000).empty()) << "the first write did not arrive";
    std::string expected = "F0 6B F7 F0 69 F7 F4 30 01 D6 00 F4 08 00 D1 01";
    for (int a = 0; a < 16; ++a) {
        char b[8];
        std::snprintf(b, sizeof b, " C%X 02", a);
        expected += b;
    }
    EXPECT_EQ(hexText(tracedBytes(sim.lines())), expected + " 96 00 00");

    // The readings of all sixteen inputs, the input pin and the angle on
    // screen; the sweep goes on on screen but never reaches the board.
    Picture shot;
    auto rowsAreLive = [&](const Picture& p) {
        for (int i = 0; i < 16; ++i)
            if (!isNumberRow(readText(p, COLUMN_X, columnBaseline(i), 40), "Analog " + std::to_string(i) + " "))
                return false;
        return readText(p, COLUMN_X, columnBaseline(16), 40).rfind("Digital 8 ", 0) == 0 &&
               isNumberRow(readText(p, COLUMN_X, columnBaseline(17), 40), "Servo 0 ", 7);
    };
    EXPECT_TRUE(waitForShot(window, shot, 10s, rowsAreLive));
    std::this_thread::sleep_for(1s);
    for (const std::string& line : sim.lines()) {
        EXPECT_EQ(line.find("servo"), std::string::npos) << line;
        EXPECT_EQ(line.find("ignored"), std::string::npos) << line;
    }

    const std::string console = monitor.output();
    const size_t at = console.find(leftOut);
    ASSERT_NE(at, std::string::npos) << console;
    EXPECT_EQ(console.find("left out", at + leftOut.size()), std::string::npos) << "said once, and nothing else left out:\n" << console;

    ASSERT_TRUE(window.pressEscape());
    EXPECT_EQ(monitor.finish(10s), 0);
    if (::testing::Test::HasFailure()) {
        std::printf("monitor console:\n%s\nsimulator console:\n", console.c_str());
        for (const std::string& line : sim.lines()) std::printf("%s\n", line.c_str());
    }
}

TEST(MonitorCheck, LeavesOutWhatTheLargeBoardCannotDo) {
    checkOnLargeBoard({}, "firmata-monitor: left out pin 0 SERVO: the board lists no modes for pin 0 (it is a serial "
                          "port pin, which may carry this very line), so the monitor's servo sweep moves nothing\n");
}

// The configurable firmware (protocol 2.8, more modes, pins 0 and 1 listing
// nothing, a text 2 s after its start): the monitor runs on it as on the
// standard one, with the same bytes on the wire.
TEST(MonitorCheck, RunsOnTheConfigurableFirmwareAsOnTheStandardOne) {
    checkOnLargeBoard({"--firmware", "configurable"},
                      "firmata-monitor: left out pin 0 SERVO: the board lists no modes for pin 0 (it is a serial "
                      "port pin, which may carry this very line), so the monitor's servo sweep moves nothing\n");
}
