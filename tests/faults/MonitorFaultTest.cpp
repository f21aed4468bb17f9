// The real firmata-monitor when its serial device fails: the line hangs up
// in the middle of a run and the device comes back later, the far end stops
// reading, the device is not there at start, or another program wants it. Whatever happens, the
// window keeps running and drawing, and escape ends it with status 0.
//
// Each monitor is given a device of the test's own (a symlink in a private
// directory, see DeviceLink.h), so these tests need no root and leave
// /dev/COM2 alone. Each run lets the monitor pass its 10 s settle delay.

// GoogleTest before Xlib (through MonitorWindow.cpp only), whose macros clash.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DeviceLink.h"
#include "LinkRecorder.h"
#include "MonitorChecks.h"
#include "MonitorPicture.h"
#include "MonitorProcess.h"
#include "MonitorWindow.h"
#include "PtyPair.h"

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

namespace {

// The pin configuration of the first ready frame (the end-to-end tests
// check the whole frame byte by byte).
const Bytes CONFIGURATION(MONITOR_FIRST_FRAME.begin(), MONITOR_FIRST_FRAME.begin() + MONITOR_PIN_CONFIGURATION_BYTES);
const size_t FIRST_READY_FRAME_BYTES = MONITOR_FIRST_FRAME.size();

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Fills the line from the monitor to the test, as a far end that stops
// reading would leave it: writes into the pty's slave side until the
// driver takes no more, and goes on until it has stayed full for a while
// (the pty moves bytes between its buffers a little later, which makes
// room once more). Returns the number of filler bytes.
size_t fillLine(const std::string& slavePath, uint8_t filler) {
    const int fd = ::open(slavePath.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    std::vector<uint8_t> block(4096, filler);
    size_t total = 0;
    for (int quiet = 0; quiet < 3;) {
        const ssize_t n = ::write(fd, block.data(), block.size());
        if (n > 0) {
            total += size_t(n);
            quiet = 0;
            continue;
        }
        ++quiet;
        std::this_thread::sleep_for(100ms);
    }
    ::close(fd);
    return total;
}

const std::string TROUBLE_READING = "OF_ERROR: ofSerial: trouble reading from port\n";
const std::string CANNOT_WRITE = "OF_ERROR: ofSerial: Can't write to com port\n";
const std::string UNABLE_TO_OPEN = "OF_ERROR: ofSerial: unable to open port\n";

// Whether a program holds the lock on `path` that the serial port takes.
bool lockHeld(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

class MonitorFaults : public testing::Test {
protected:
    void TearDown() override {
        if (HasFailure() && monitor) std::printf("monitor console:\n%s\n", monitor->output().c_str());
    }
    void start(const std::string& device) {
        monitor = std::make_unique<MonitorProcess>(FIRMATA_MONITOR, std::vector<std::string>{device});
        ASSERT_TRUE(window.find(20s)) << "no 800x300 window appeared";
    }
    MonitorWindow window;
    std::unique_ptr<MonitorProcess> monitor;
};

}  // namespace

TEST_F(MonitorFaults, AHungUpLineIsSaidOnceAndTheBoardIsSetUpAgainWhenItReturns) {
    auto first = std::make_unique<PtyPair>();
    DeviceLink device(first->slavePath());
    start(device.path());
    if (HasFatalFailure()) return;

    ASSERT_EQ(first->receive(FIRST_READY_FRAME_BYTES, 40000).size(), FIRST_READY_FRAME_BYTES);
    first->send({0xE3, 0x7F, 0x07});
    ASSERT_TRUE(eventually([&] { return row(window, 3) == "Analog 3 1023"; }, 10s)) << row(window, 3);

    // Unplugged: the device vanishes and the line hangs up.
    const size_t consoleBefore = monitor->output().size();
    device.remove();
    first.reset();
    // Watched for 300 frames after the hang-up has been noticed: the sweep
    // on screen moves 30 degrees (about 5 s at 60 frames per second).
    const std::string gone = "firmata-monitor: the board on " + device.path() +
                             " is gone; waiting for it to come back\n";
    ASSERT_TRUE(eventually([&] { return count(monitor->output(), gone) >= 1; }, 10s));
    const double angleAtGone = shownAngle(window);
    const auto swept = [&] { return std::fmod(shownAngle(window) - angleAtGone + 360.0, 180.0); };
    EXPECT_TRUE(eventually([&] { return swept() >= 30.0 && swept() < 150.0; }, 30s))
        << "the sweep stopped at " << shownAngle(window) << " (from " << angleAtGone << ")";
    const std::string afterHangUp = monitor->output().substr(consoleBefore);
    const size_t errorLines = count(afterHangUp, "OF_ERROR: ");
    std::printf("error lines in the 300 frames after the hang-up: %zu\n", errorLines);
    EXPECT_GE(count(afterHangUp, TROUBLE_READING), 1u);
    EXPECT_LE(errorLines, 4u) << afterHangUp;  // the failed read, and at most a write or so before it
    EXPECT_EQ(errorLines, count(afterHangUp, TROUBLE_READING) + count(afterHangUp, CANNOT_WRITE)) << afterHangUp;
    EXPECT_EQ(count(afterHangUp, gone), 1u) << afterHangUp;
    EXPECT_EQ(count(afterHangUp, "listing devices"), 0u);

    // Still running and drawing (the sweep moved above); the last reading
    // stays.
    EXPECT_EQ(row(window, 3), "Analog 3 1023");
    ASSERT_EQ(monitor->finish(0ms), -1) << "the monitor ended by itself";

    // Plugged in again under the same name: after the settle delay the
    // board is configured again, with both outputs sent again.
    PtyPair second;
    device.pointTo(second.slavePath());
    const auto replugged = Clock::now();
    const Bytes again = second.receive(FIRST_READY_FRAME_BYTES, 30000);
    const double reconnect = seconds(Clock::now() - replugged);
    std::printf("from the device's return to the configuration: %.3f s\n", reconnect);
    ASSERT_EQ(again.size(), FIRST_READY_FRAME_BYTES);
    EXPECT_TRUE(Bytes(again.begin(), again.begin() + 31) == CONFIGURATION);
    EXPECT_TRUE((Bytes(again.begin() + 31, again.begin() + 34) == Bytes{0x96, 0x00, 0x00}));
    EXPECT_EQ(again[34], 0xE0);
    EXPECT_GT(reconnect, 10.0);
    EXPECT_LT(reconnect, 10.0 + 1.0 + 5.0);  // a look every second; a loaded machine
    // The device that opened is not yet the board back: it has said nothing.
    EXPECT_EQ(count(monitor->output(), " is back"), 0u) << monitor->output();

    // New values from the board that came back reach the screen, and it is
    // said to be back.
    second.send({0xE3, 0x55, 0x02});
    EXPECT_TRUE(eventually([&] { return row(window, 3) == "Analog 3 341"; }, 10s)) << row(window, 3);
    EXPECT_TRUE(eventually(
        [&] { return count(monitor->output(), "firmata-monitor: the board on " + device.path() + " is back\n") == 1; },
        5s))
        << monitor->output();

    ASSERT_TRUE(window.pressEscape());
    EXPECT_EQ(monitor->finish(10s), 0);
    EXPECT_EQ(count(monitor->output(), "listing devices"), 1u);
}

TEST_F(MonitorFaults, AStalledLineKeepsTheFrameRateLosesNoAcceptedByteAndEscapeEndsAtOnce) {
    PtyPair pty;
    DeviceLink device(pty.slavePath());
    start(device.path());
    if (HasFatalFailure()) return;

    // The far end stops reading before the board is ready: the whole first
    // ready frame meets a full line.
    const size_t filled = fillLine(pty.slavePath(), 0x00);
    ASSERT_GT(filled, 0u);
    ASSERT_LT(Clock::now() - monitor->startedAt(), 9s) << "too slow to stall the line before the settle delay";

    // Once the stall has outlasted the write time-out (the first byte given
    // up is logged), frames keep their rate: the sweep advances 0.1 degree a
    // frame on screen.
    ASSERT_TRUE(eventually([&] { return count(monitor->output(), CANNOT_WRITE) >= 1; }, 30s))
        << "no byte was given up on the stalled line";
    const double angleBefore = shownAngle(window);
    const auto before = Clock::now();
    std::this_thread::sleep_for(2s);
    const double angleAfter = shownAngle(window);
    const double fps = (angleAfter - angleBefore) * 10 / seconds(Clock::now() - before);
    std::printf("frames per second while stalled: %.1f\n", fps);
    EXPECT_GE(fps, 50.0) << angleBefore << " -> " << angleAfter;

    // The far end reads again: the filler, then every byte the monitor
    // accepted, once and in order; what it gave up is what it logged.
    LinkRecorder link(pty.masterFd());
    ASSERT_TRUE(link.waitForBytes(filled + FIRST_READY_FRAME_BYTES, 10s));
    std::this_thread::sleep_for(1500ms);
    const Bytes got = link.bytes();
    // A message goes to the line with one write, and a refused one is
    // given up whole, with one line: here each is a three-byte servo write.
    const size_t refused = 3 * count(monitor->output(), CANNOT_WRITE);
    std::printf("bytes given up while stalled: %zu\n", refused);
    EXPECT_GT(refused, 0u) << "the stall should have outlasted the write time-out";
    ASSERT_TRUE(Bytes(got.begin(), got.begin() + long(filled)) == Bytes(filled, 0x00));
    const Bytes sent(got.begin() + long(filled), got.end());
    ASSERT_TRUE(Bytes(sent.begin(), sent.begin() + 31) == CONFIGURATION);
    ASSERT_TRUE((Bytes(sent.begin() + 31, sent.begin() + 37) == Bytes{0x96, 0x00, 0x00, 0xE0, 0x00, 0x00}));
    // The rest is servo writes of 1, 2, 3, ... (each degree once), with a
    // gap where bytes were given up; a message cut by the gap is not a
    // whole write. A last write still arriving is left out.
    int last = 0, gaps = 0;
    size_t counted = 37;
    std::vector<size_t> cut;
    for (size_t at = 37; at < sent.size();) {
        size_t end = at + 1;
        while (end < sent.size() && sent[end] < 0x80) ++end;
        if (end == sent.size() && end - at < 3) break;  // in flight
        if (end - at == 3 && sent[at] == 0xE0) {
            const int value = sent[at + 1] | sent[at + 2] << 7;
            EXPECT_GT(value, last) << "a servo write arrived twice or out of order";
            gaps += value != last + 1;
            last = value;
        } else {
            cut.push_back(at);
        }
        counted += end - at;
        at = end;
    }
    EXPECT_LE(gaps, 1) << "bytes were given up more than once";
    EXPECT_LE(cut.size(), 2u) << "more than the two ends of one gap";
    // Every degree up to the last one arrived or was given up, byte for byte.
    EXPECT_EQ(counted + refused, 37 + 3 * size_t(last)) << "arrived " << counted << ", given up " << refused;

    // Stalled once more, escape still ends the monitor at once.
    link.stop();
    const size_t refusedBefore = count(monitor->output(), CANNOT_WRITE);
    ASSERT_GT(fillLine(pty.slavePath(), 0x00), 0u);
    ASSERT_TRUE(eventually([&] { return count(monitor->output(), CANNOT_WRITE) > refusedBefore; }, 10s))
        << "the second stall never outlasted the write time-out";
    ASSERT_TRUE(window.pressEscape());
    const auto escaped = Clock::now();
    EXPECT_EQ(monitor->finish(10s), 0);
    const double exitTime = seconds(Clock::now() - escaped);
    std::printf("escape to exit while stalled: %.3f s\n", exitTime);
    EXPECT_LT(exitTime, 2.0);
}

TEST_F(MonitorFaults, AMissingDeviceShowsNoValuesAndEndsOnEscape) {
    DeviceLink nowhere;
    start(nowhere.missingPath());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually([&] { return count(monitor->output(), UNABLE_TO_OPEN) == 1; }, 10s));

    // Past the settle delay the board never becomes ready: the window still
    // shows no values and the servo has not moved.
    std::this_thread::sleep_until(monitor->startedAt() + 12s);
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
    EXPECT_EQ(monitor->finish(10s), 0);
    // The failed open is the one error: nothing is read or written later.
    EXPECT_EQ(count(monitor->output(), "OF_ERROR: "), 1u);
}

// A second monitor and the probe, on the device a monitor has open: each is
// refused with the one in-use line, and the first monitor goes on as if they
// had never tried.
TEST_F(MonitorFaults, ASecondMonitorAndTheProbeAreRefusedWhileTheFirstKeepsWorking) {
    PtyPair pty;
    DeviceLink device(pty.slavePath());
    start(device.path());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually([&] { return lockHeld(pty.slavePath()); }, 10s)) << "the monitor took no lock";
    const std::string inUse =
        "OF_ERROR: ofSerial: unable to open port: " + device.path() + " is in use by another program\n";

    auto second = std::make_unique<MonitorProcess>(FIRMATA_MONITOR, std::vector<std::string>{device.path()});
    ASSERT_TRUE(eventually([&] { return count(second->output(), inUse) == 1; }, 20s)) << second->output();

    MonitorProcess probe(FIRMATA_PROBE, {device.path(), "--timeout", "20"});
    EXPECT_EQ(probe.finish(10s), 2) << probe.output();  // at once, not after the time-out
    EXPECT_EQ(count(probe.output(), inUse), 1u) << probe.output();
    EXPECT_EQ(count(probe.output(), "firmata-probe: " + device.path() + " is in use by another program.\n"), 1u)
        << probe.output();

    // The first monitor configures the board after its settle delay, and no
    // byte of the others came before: they never had the line.
    const Bytes first = pty.receive(FIRST_READY_FRAME_BYTES, 40000);
    ASSERT_EQ(first.size(), FIRST_READY_FRAME_BYTES);
    EXPECT_TRUE(Bytes(first.begin(), first.begin() + 31) == CONFIGURATION);
    // The second monitor was refused once and left it at that (the device
    // is there: nothing to look for), without a line of its own.
    EXPECT_EQ(count(second->output(), "OF_ERROR: "), 1u) << second->output();
    EXPECT_EQ(count(second->output(), "firmata-monitor: "), 0u) << second->output();
    ASSERT_EQ(second->finish(0ms), -1) << "the second monitor ended by itself";
    // Its window lies over the first one's: closed before the first is read.
    second.reset();

    pty.send({0xE3, 0x7F, 0x07});
    EXPECT_TRUE(eventually([&] { return row(window, 3) == "Analog 3 1023"; }, 10s)) << row(window, 3);
    EXPECT_EQ(count(monitor->output(), "OF_ERROR: "), 0u);
    ASSERT_TRUE(window.pressEscape());
    EXPECT_EQ(monitor->finish(10s), 0);
}
