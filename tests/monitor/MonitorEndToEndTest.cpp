// The real firmata-monitor program end to end: its "COM2" reaches a pty of
// the test through the symlink /dev/COM2, its window is on the test's X
// server, the mouse and the keyboard are real X input, and what it shows is
// checked pixel by pixel on screenshots.
//
// Each test starts one monitor, which spends its first 10 seconds waiting
// for the board to settle; the checks are grouped so that few runs serve.

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <thread>

#include "Com2Link.h"
#include "HexText.h"
#include "LinkRecorder.h"
#include "MonitorChecks.h"
#include "MonitorPicture.h"
#include "MonitorProcess.h"
#include "MonitorWindow.h"
#include "PtyPair.h"

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using Messages = std::vector<LinkRecorder::Message>;

namespace {
// The first ready frame, byte for byte.
const Bytes& CONFIGURATION = MONITOR_FIRST_FRAME;
// Messages in CONFIGURATION; the last one is the sweep's first write.
constexpr size_t CONFIGURATION_MESSAGES = 16;

// The monitor's frame-rate cap: updates start at least 16 ms apart.
constexpr double FRAME_PERIOD_S = 0.016;

std::string hex(const Bytes& bytes) { return hexText(bytes); }

double seconds(LinkRecorder::Clock::duration d) { return std::chrono::duration<double>(d).count(); }

Messages after(const Messages& messages, size_t first) {
    return first < messages.size() ? Messages(messages.begin() + long(first), messages.end()) : Messages{};
}

// The values of a run of servo writes (E0 lsb msb); fails on any other
// message, so a stray byte in the stream is caught too.
testing::AssertionResult servoValues(const Messages& messages, std::vector<int>& values) {
    values.clear();
    for (const auto& m : messages) {
        // The monitor keeps sweeping while the test reads: the newest write
        // may still be arriving byte by byte.
        const bool inFlight = &m == &messages.back() && !m.bytes.empty() && m.bytes[0] == 0xE0 && m.bytes.size() < 3;
        if (inFlight) break;
        if (m.bytes.size() != 3 || m.bytes[0] != 0xE0)
            return testing::AssertionFailure() << "not a servo write: " << hex(m.bytes);
        values.push_back(m.bytes[1] | m.bytes[2] << 7);
    }
    return testing::AssertionSuccess();
}

// "Servo 0 " followed by an optional "-", digits, "." and exactly seven
// digits: the servo row's format.
bool isServoRow(const std::string& row) {
    const std::string prefix = "Servo 0 ";
    if (row.compare(0, prefix.size(), prefix) != 0) return false;
    size_t i = prefix.size();
    if (i < row.size() && row[i] == '-') ++i;
    const size_t intStart = i;
    while (i < row.size() && std::isdigit(static_cast<unsigned char>(row[i]))) ++i;
    if (i == intStart || i >= row.size() || row[i] != '.') return false;
    const size_t fracStart = ++i;
    while (i < row.size() && std::isdigit(static_cast<unsigned char>(row[i]))) ++i;
    return i == row.size() && i - fracStart == 7;
}

std::string join(const std::vector<std::string>& rows) {
    std::string s;
    for (const auto& r : rows) s += "\n  " + r;
    return s;
}

// Photographs the window until it shows exactly `view`, for up to 3 seconds
// (the first frames after the window has moved may still be on their way).
// An empty servo row in `view` stands for whatever angle the sweep has
// reached: it is read from the screenshot and must have the row's format.
// On failure, reports the first wrong pixels and the column as read.
testing::AssertionResult showsView(const MonitorWindow& window, MonitorView view, Picture& shot) {
    const bool anyAngle = view.column.at(9).empty();
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    for (;;) {
        shot = window.grab();
        std::vector<std::string> seen;
        for (int row = 0; row < 10; ++row) seen.push_back(readText(shot, COLUMN_X, columnBaseline(row), 40));
        if (anyAngle) view.column[9] = isServoRow(seen[9]) ? seen[9] : "Servo 0 <angle>";
        const Picture want = expectedWindow(view);
        std::string wrong;
        int count = 0;
        for (int y = 0; y < want.height; ++y)
            for (int x = 0; x < want.width; ++x)
                if (shot.at(x, y) != want.at(x, y) && ++count <= 10)
                    wrong += "\n  (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                             toString(shot.at(x, y)) + ", want " + toString(want.at(x, y));
        if (count == 0) return testing::AssertionSuccess();
        if (std::chrono::steady_clock::now() >= deadline)
            return testing::AssertionFailure() << count << " wrong pixels:" << wrong << "\ncolumn as read:" << join(seen)
                                               << "\nwanted:" << join(view.column);
        std::this_thread::sleep_for(100ms);
    }
}

bool slaveOpen(int master) {
    pollfd p{master, 0, 0};
    return poll(&p, 1, 0) == 0;  // a master with no slave open reports POLLHUP
}
}  // namespace

class MonitorEndToEnd : public testing::Test {
protected:
    void TearDown() override {
        if (HasFailure()) std::printf("monitor console:\n%s\n", monitor.output().c_str());
    }

    // Waits for the window and the first ready frame's configuration.
    void startRunning() {
        ASSERT_TRUE(window.find(20s)) << "no 800x300 window appeared";
        ASSERT_TRUE(link.waitForBytes(CONFIGURATION.size(), 40s)) << "received: " << hex(link.bytes());
    }

    // Declared in the order of set-up; torn down in reverse, so the monitor
    // is killed before its link and its pty go away.
    PtyPair pty;
    Com2Link com2{pty.slavePath()};
    LinkRecorder link{pty.masterFd()};
    MonitorWindow window;
    MonitorProcess monitor{FIRMATA_MONITOR};
};

TEST_F(MonitorEndToEnd, WaitsConfiguresOnceSweepsAndEndsOnEscape) {
    ASSERT_TRUE(window.find(20s)) << "no 800x300 window appeared";

    // Waiting for the board: no values known, angle 0, no crosses.
    Picture shot;
    EXPECT_TRUE(showsView(window, MonitorView{false, false, columnWithNoValues("0.0000000")}, shot));

    // Nothing before the settle delay (more than 10 s after the connection,
    // which follows the start), then exactly the configuration.
    ASSERT_TRUE(link.waitForBytes(CONFIGURATION.size(), 40s)) << "received: " << hex(link.bytes());
    const double firstByte = seconds(link.arrivalOf(0) - monitor.startedAt());
    EXPECT_GT(firstByte, 10.0);
    EXPECT_LT(firstByte, 25.0);
    std::printf("first byte %.3f s after the start\n", firstByte);
    const Bytes start = link.bytes();
    EXPECT_EQ(hex(Bytes(start.begin(), start.begin() + long(CONFIGURATION.size()))), hex(CONFIGURATION));

    // The sweep: every ready frame adds 0.1 degree, so each whole degree is
    // written once, in order, about every tenth frame. Watched until it has
    // written 36 degrees (about 6 s at 60 frames per second).
    const bool swept = link.waitForMessages(
        [](const Messages& all) {
            std::vector<int> v;
            return !servoValues(after(all, CONFIGURATION_MESSAGES - 1), v) || v.size() >= 36;  // fails below
        },
        60s);
    EXPECT_TRUE(swept) << "the sweep did not reach 36 degrees in a minute";
    const Messages sweep = after(link.messages(), CONFIGURATION_MESSAGES - 1);
    std::vector<int> values;
    ASSERT_TRUE(servoValues(sweep, values));
    for (size_t i = 0; i < values.size(); ++i) ASSERT_EQ(values[i], int(i)) << "servo write " << i;
    const double span = seconds(sweep.back().at - sweep.front().at);
    const double degrees = values.back();
    // About 60 frames per second: at least 20, and never more than the cap
    // allows (a 0.25 s allowance for a late arrival of the first write, two
    // frames for where the whole degrees fall).
    EXPECT_GE(degrees, span * 20 / 10 - 1) << "over " << span << " s";
    EXPECT_LE(degrees, ((span + 0.25) / FRAME_PERIOD_S + 2) / 10) << "over " << span << " s";
    std::printf("sweep: %.0f degrees in %.3f s, about %.1f frames per second\n", degrees, span,
                degrees * 10 / span);

    // Escape ends the run with status 0; the link closes and nothing more is
    // sent (everything after the configuration is the sweep).
    ASSERT_TRUE(slaveOpen(pty.masterFd()));
    ASSERT_TRUE(window.pressEscape());
    EXPECT_EQ(monitor.finish(10s), 0);
    link.stop();
    EXPECT_TRUE(servoValues(after(link.messages(), CONFIGURATION_MESSAGES - 1), values));
    EXPECT_FALSE(slaveOpen(pty.masterFd()));
    uint8_t byte = 0;
    errno = 0;
    EXPECT_EQ(read(pty.masterFd(), &byte, 1), -1);
    EXPECT_EQ(errno, EIO);
}

TEST_F(MonitorEndToEnd, MouseAndBoardReachBothEnds) {
    startRunning();
    if (HasFatalFailure()) return;

    // A click in the output square toggles pin 48 once.
    const size_t beforeClick = link.messages().size();
    ASSERT_TRUE(window.click(70, 80));
    std::vector<std::string> digital;
    auto digitalWrites = [&](const Messages& all) {
        digital.clear();
        for (const auto& m : after(all, beforeClick))
            if (m.bytes.at(0) == 0x96) digital.push_back(hex(m.bytes));
        return !digital.empty();
    };
    EXPECT_TRUE(link.waitForMessages(digitalWrites, 10s));
    // Three more degrees of the sweep after the write are 30 more frames:
    // a second toggle would have been sent before them.
    auto framesAfterWrite = [&](const Messages& all) {
        const Messages since = after(all, beforeClick);
        size_t servo = 0;
        bool written = false;
        for (const auto& m : since) {
            written = written || (m.bytes.at(0) == 0x96);
            servo += written && m.bytes.size() == 3 && m.bytes[0] == 0xE0;
        }
        return servo >= 3;
    };
    EXPECT_TRUE(link.waitForMessages(framesAfterWrite, 10s));
    digitalWrites(link.messages());
    EXPECT_EQ(digital, std::vector<std::string>{"96 01 00"});

    // The board reports analog input 3 at 1023 and port 1 with pin 8 high:
    // the next frames show both numbers, the input cross and the click's
    // output cross.
    pty.send({0xE3, 0x7F, 0x07, 0x91, 0x01, 0x00});
    MonitorView view{true, true, columnWithNoValues("")};
    view.column[3] = "Analog 3 1023";
    view.column[8] = "Digital 8 1";
    view.column[9] = "";
    Picture shot;
    EXPECT_TRUE(showsView(window, view, shot));
    EXPECT_TRUE(savePng(shot, std::string(SCREENSHOT_DIR) + "/monitor-e2e-running.png"));

    // A drag that starts outside the output square (no toggle) and moves the
    // pointer to x = 175: that angle is written next, the sweep climbs on
    // from it and wraps to 0 without ever writing 180.
    const size_t beforeDrag = link.messages().size();
    ASSERT_TRUE(window.drag(170, 250, 175, 260));
    std::vector<int> next;
    auto wrapped = [&](const Messages& all) {
        std::vector<int> values;
        if (!servoValues(after(all, beforeDrag), values)) return true;  // fails below
        const auto dragged = std::find(values.begin(), values.end(), 175);
        next.assign(dragged, std::min(values.end(), dragged + 7));
        return next.size() == 7;
    };
    EXPECT_TRUE(link.waitForMessages(wrapped, 15s));
    std::vector<int> values;
    ASSERT_TRUE(servoValues(after(link.messages(), beforeDrag), values));
    EXPECT_EQ(next, (std::vector<int>{175, 176, 177, 178, 179, 0, 1}));
}
