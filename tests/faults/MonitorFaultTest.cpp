// The real firmata-monitor when its serial device fails: the line hangs up
// in the middle of a run, or the device is not there at start. Either way
// the monitor keeps running and drawing, the serial port's own error lines
// are the only report, and escape ends it with status 0.
//
// Each test starts one monitor and lets it pass its 10 s settle delay.

// GoogleTest before Xlib (through MonitorWindow.cpp only), whose macros clash.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "Com2Link.h"
#include "MonitorPicture.h"
#include "MonitorProcess.h"
#include "MonitorWindow.h"
#include "PtyPair.h"

using namespace std::chrono_literals;

namespace {

// The first ready frame's configuration and first writes, in bytes (the
// end-to-end tests check their content).
constexpr size_t FIRST_READY_FRAME_BYTES = 36;

// Polls `holds` every 50 ms until it is true or `timeout` has passed.
bool eventually(const std::function<bool()>& holds, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (holds()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
}

size_t count(const std::string& text, const std::string& line) {
    size_t n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
}

std::string row(const MonitorWindow& window, int r) {
    return readText(window.grab(), COLUMN_X, columnBaseline(r), 24);
}

const std::string TROUBLE_READING = "OF_ERROR: ofSerial: trouble reading from port\n";
const std::string CANNOT_WRITE = "OF_ERROR: ofSerial: Can't write to com port\n";
const std::string UNABLE_TO_OPEN = "OF_ERROR: ofSerial: unable to open port\n";

}  // namespace

TEST(MonitorFaults, HangUpMidRunKeepsDrawingAndEndsOnEscape) {
    PtyPair pty;
    Com2Link link(pty.slavePath());
    MonitorProcess monitor(FIRMATA_MONITOR);
    MonitorWindow window;
    ASSERT_TRUE(window.find(20s));

    // Ready after its settle delay: the configuration arrives.
    ASSERT_EQ(pty.receive(FIRST_READY_FRAME_BYTES, 40000).size(), FIRST_READY_FRAME_BYTES);
    pty.send({0xE3, 0x7F, 0x07});
    ASSERT_TRUE(eventually([&] { return row(window, 3) == "Analog 3 1023"; }, 10s)) << row(window, 3);

    pty.hangUp();
    ASSERT_TRUE(eventually([&] { return count(monitor.output(), TROUBLE_READING) >= 10; }, 10s))
        << monitor.output();

    // Still running and drawing: the servo row keeps moving, the last
    // reading stays on screen.
    const std::string servoBefore = row(window, 9);
    std::this_thread::sleep_for(500ms);
    EXPECT_NE(row(window, 9), servoBefore);
    EXPECT_EQ(row(window, 3), "Analog 3 1023");
    EXPECT_EQ(monitor.finish(0ms), -1) << "the monitor ended by itself";

    ASSERT_TRUE(window.pressEscape());
    EXPECT_EQ(monitor.finish(10s), 0);

    // The console after the device listing holds only the port's lines for
    // a line that has gone: failed reads, and failed writes of the sweep.
    const std::string console = monitor.output();
    const size_t errors = count(console, "OF_ERROR: ");
    EXPECT_GT(errors, 0u);
    EXPECT_EQ(errors, count(console, TROUBLE_READING) + count(console, CANNOT_WRITE)) << console;
}

TEST(MonitorFaults, MissingDeviceShowsNoValuesAndEndsOnEscape) {
    struct stat st {};
    if (lstat(Com2Link::PATH, &st) == 0) GTEST_SKIP() << Com2Link::PATH << " exists; this test needs it absent";

    MonitorProcess monitor(FIRMATA_MONITOR);
    MonitorWindow window;
    ASSERT_TRUE(window.find(20s));
    ASSERT_TRUE(eventually([&] { return count(monitor.output(), UNABLE_TO_OPEN) == 1; }, 10s))
        << monitor.output();

    // Past the settle delay the board never becomes ready: the window still
    // shows no values and the servo has not moved.
    const auto pastSettle = monitor.startedAt() + 12s;
    std::this_thread::sleep_until(pastSettle);
    const MonitorView noBoard{false, false, columnWithNoValues("0.0000000")};
    const Picture expected = expectedWindow(noBoard);
    const Picture shown = window.grab();
    ASSERT_EQ(shown.pixels.size(), expected.pixels.size());
    size_t wrong = 0;
    for (size_t i = 0; i < shown.pixels.size(); ++i) wrong += shown.pixels[i] != expected.pixels[i];
    EXPECT_EQ(wrong, 0u) << "pixels differ from the window with no values";
    for (int r = 0; r < 10; ++r) {
        EXPECT_EQ(readText(shown, COLUMN_X, columnBaseline(r), 24), noBoard.column[size_t(r)]);
    }

    ASSERT_TRUE(window.pressEscape());
    EXPECT_EQ(monitor.finish(10s), 0);
    // The failed open is the one error: nothing is read or written later.
    EXPECT_EQ(count(monitor.output(), "OF_ERROR: "), 1u) << monitor.output();
}
