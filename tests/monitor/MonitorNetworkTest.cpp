// The real firmata-monitor on a board over the network, on the loopback
// interface only: the simulated board as a TCP server (the monitor connects,
// tcp://) and as a TCP client (the monitor listens, tcp-listen://), through a
// real ser2net in front of the simulator's pty, a peer that stops reading,
// a second board refused, and names that cannot be used.
//
// What the monitor sends is read from the simulator's own trace of every
// message it receives (--trace-bytes), or straight from a socket of the test.
// Every monitor, simulator and ser2net is a child process killed and reaped
// when its test ends, however it ends; every wait is bounded.

// GoogleTest before Xlib (through MonitorWindow.cpp only), whose macros clash.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

#include "ChildProcess.h"
#include "LoopbackSocket.h"
#include "MonitorChecks.h"
#include "MonitorPicture.h"
#include "MonitorProcess.h"
#include "MonitorWindow.h"
#include "SimHarness.h"

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

namespace {

const Bytes& FIRST_FRAME = MONITOR_FIRST_FRAME;  // as on a serial line

std::string hex(const Bytes& bytes) { return hexText(bytes); }

std::string loopback(int port) { return "127.0.0.1:" + std::to_string(port); }

// Every byte the simulator traced as received since its last "host
// connected" line.
Bytes tracedSinceConnect(const std::vector<std::string>& lines) {
    size_t from = 0;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find("] host connected") != std::string::npos) from = i;
    return tracedBytes(lines, from);
}

// Waits for the simulator to have received the first ready frame since the
// last host connected, and checks it byte for byte. A board set up again
// after it came back gets the servo at the angle the sweep has reached, so
// then only that write's command is checked.
testing::AssertionResult receivesFirstFrame(SimProcess& sim, std::chrono::milliseconds timeout, bool again = false) {
    Bytes got;
    eventually([&] { return (got = tracedSinceConnect(sim.lines())).size() >= FIRST_FRAME.size(); }, timeout);
    if (got.size() < FIRST_FRAME.size()) return testing::AssertionFailure() << "received only: " << hex(got);
    Bytes first(got.begin(), got.begin() + long(FIRST_FRAME.size()));
    if (again) first[FIRST_FRAME.size() - 2] = first[FIRST_FRAME.size() - 1] = 0x00;
    if (first != FIRST_FRAME) return testing::AssertionFailure() << "first frame " << hex(first);
    return testing::AssertionSuccess();
}

// Every analog row shows a reading (0..1023), not the -1 of no value.
bool showsAnalogValues(const MonitorWindow& window) {
    const Picture shot = window.grab();
    for (int r = 0; r < 8; ++r) {
        const std::string text = readText(shot, COLUMN_X, columnBaseline(r), 24);
        const std::string prefix = "Analog " + std::to_string(r) + " ";
        if (text.compare(0, prefix.size(), prefix) != 0) return false;
        const std::string value = text.substr(prefix.size());
        if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos) return false;
        if (std::stoi(value) > 1023) return false;
    }
    return true;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Which way round the connection goes: the monitor's device name and the
// simulator's option for one port.
struct Direction {
    const char* what;
    std::string (*monitorName)(int port);
    std::vector<std::string> (*simArgs)(int port);
    const char* simReady;
};

const Direction MONITOR_CONNECTS{
    "the monitor connects to a board that listens",
    [](int port) { return "tcp://" + loopback(port); },
    [](int port) { return std::vector<std::string>{"--tcp-listen", loopback(port), "--trace-bytes"}; },
    "] listening on ",
};
const Direction MONITOR_LISTENS{
    "the monitor listens for a board that connects out",
    [](int port) { return "tcp-listen://" + loopback(port); },
    [](int port) { return std::vector<std::string>{"--tcp-connect", loopback(port), "--trace-bytes"}; },
    "] connecting to ",
};

class MonitorNetwork : public testing::Test {
protected:
    MonitorNetwork() { window = std::make_unique<MonitorWindow>(); }
    void TearDown() override {
        if (HasFailure() && monitor) std::printf("monitor console:\n%s\n", monitor->output().c_str());
        if (HasFailure() && sim) {
            std::printf("simulator console (last lines):\n");
            const auto& lines = sim->lines();
            for (size_t i = lines.size() > 40 ? lines.size() - 40 : 0; i < lines.size(); ++i)
                std::printf("  %s\n", lines[i].c_str());
        }
    }
    void startMonitor(const std::string& device) {
        monitor = std::make_unique<MonitorProcess>(FIRMATA_MONITOR, std::vector<std::string>{device});
        ASSERT_TRUE(window->find(20s)) << "no 800x300 window appeared";
    }
    void startSim(const Direction& d, int port) { sim = std::make_unique<SimProcess>(d.simArgs(port), d.simReady); }
    // Starts the listening side first, so neither waits for a retry.
    void startBoth(const Direction& d, int port) {
        if (&d == &MONITOR_LISTENS) startMonitor(d.monitorName(port));
        startSim(d, port);
        if (&d == &MONITOR_CONNECTS) startMonitor(d.monitorName(port));
    }
    void quit() {
        ASSERT_TRUE(window->pressEscape());
        EXPECT_EQ(monitor->finish(10s), 0);
    }

    // One test, one monitor: the window is the one on this test's display.
    std::unique_ptr<MonitorWindow> window;
    std::unique_ptr<MonitorProcess> monitor;
    std::unique_ptr<SimProcess> sim;
};

// The tests that run both ways round.
class MonitorNetworkBothWays : public MonitorNetwork, public testing::WithParamInterface<const Direction*> {};

std::string directionName(const testing::TestParamInfo<const Direction*>& info) {
    return info.param == &MONITOR_CONNECTS ? "MonitorConnects" : "MonitorListens";
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Directions, MonitorNetworkBothWays, testing::Values(&MONITOR_CONNECTS, &MONITOR_LISTENS),
                         directionName);

// The same first frame as on a serial line, after the same settle delay, and
// the board's readings on screen.
TEST_P(MonitorNetworkBothWays, FirstFrameAsOnASerialLineAndAnalogValuesOnScreen) {
    const Direction& d = *GetParam();
    const int port = freeLoopbackPort();
    startBoth(d, port);
    if (HasFatalFailure()) return;
    {
        ASSERT_FALSE(sim->waitLine("host connected", 10000).empty());
        ASSERT_TRUE(receivesFirstFrame(*sim, 40s));
        EXPECT_TRUE(eventually([&] { return showsAnalogValues(*window); }, 10s)) << row(*window, 0);
        const std::string out = monitor->output();
        EXPECT_EQ(count(out, "firmata-monitor: board identified: firmware firmata-board-sim 2.5, protocol 2.5\n"), 1u) << out;
        EXPECT_EQ(count(out, "OF_"), 0u) << out;
    }
    quit();
}

// The board's end is killed and started again: the monitor says the board is
// gone, finds it again (by connecting about once a second, or as the next
// incoming connection), waits the settle delay and configures it again.
TEST_P(MonitorNetworkBothWays, ABoardKilledAndRestartedIsGoneThenBackAndConfiguredAgain) {
    const Direction& d = *GetParam();
    const int port = freeLoopbackPort();
    const std::string device = d.monitorName(port);
    startBoth(d, port);
    if (HasFatalFailure()) return;
    {
        ASSERT_TRUE(receivesFirstFrame(*sim, 40s));

        sim->signal(SIGKILL);
        EXPECT_EQ(sim->waitExit(5000), -1);  // killed, not exited
        const std::string gone = "firmata-monitor: the board on " + device + " is gone; waiting for it to come back\n";
        ASSERT_TRUE(eventually([&] { return count(monitor->output(), gone) == 1; }, 10s)) << monitor->output();
        std::this_thread::sleep_for(2500ms);  // a few looks while it is away: quiet

        startSim(d, port);
        const auto restarted = Clock::now();
        const std::string back = "firmata-monitor: the board on " + device + " is back; configuring it after the settle delay\n";
        ASSERT_TRUE(eventually([&] { return count(monitor->output(), back) == 1; }, 10s)) << monitor->output();
        ASSERT_TRUE(receivesFirstFrame(*sim, 30s, true));
        const double reconfigured = seconds(Clock::now() - restarted);
        std::printf("%s: from the restart to the configuration: %.3f s\n", d.what, reconfigured);
        EXPECT_GT(reconfigured, 10.0);
        EXPECT_TRUE(eventually([&] { return showsAnalogValues(*window); }, 10s));

        const std::string out = monitor->output();
        EXPECT_EQ(count(out, gone), 1u);
        EXPECT_EQ(count(out, back), 1u);
        EXPECT_EQ(count(out, "firmata-monitor: board identified:"), 2u) << out;
        // The lost line is said by the read that found it (a write just
        // before it may have failed too); the looks while the board was away
        // said nothing.
        const size_t troubleReading = count(out, "OF_ERROR: ofSerial: trouble reading from port\n");
        EXPECT_EQ(troubleReading, 1u) << out;
        EXPECT_EQ(count(out, "OF_"), troubleReading + count(out, "OF_ERROR: ofSerial: Can't write to com port\n")) << out;
        EXPECT_LE(count(out, "OF_"), 3u) << out;
    }
    quit();
}

// A board that listens only after the monitor has started: the connect
// refused at the start is a device not there yet, said once; the monitor
// connects as soon as it listens, and configures it after the settle delay.
TEST_F(MonitorNetwork, ABoardThatListensAfterTheStartIsWaitedFor) {
    const int port = freeLoopbackPort();
    const std::string device = MONITOR_CONNECTS.monitorName(port);
    startMonitor(device);
    if (HasFatalFailure()) return;
    const std::string refused = "OF_ERROR: ofSerial: unable to open port: " + device + ": Connection refused\n";
    ASSERT_TRUE(eventually([&] { return count(monitor->output(), refused) == 1; }, 10s)) << monitor->output();
    std::this_thread::sleep_for(2500ms);  // a few quiet looks

    startSim(MONITOR_CONNECTS, port);
    const auto listening = Clock::now();
    const std::string appeared = "firmata-monitor: " + device + " has appeared; configuring the board after the settle delay\n";
    ASSERT_TRUE(eventually([&] { return count(monitor->output(), appeared) == 1; }, 5s)) << monitor->output();
    ASSERT_TRUE(receivesFirstFrame(*sim, 30s));
    EXPECT_GT(seconds(Clock::now() - listening), 10.0);
    EXPECT_TRUE(eventually([&] { return showsAnalogValues(*window); }, 10s));
    EXPECT_EQ(count(monitor->output(), "OF_"), 1u) << monitor->output();
    quit();
}

// A board that stops reading: the frames go on at their rate (the sweep on
// screen), and when it reads again every byte arrives once, in order.
TEST_F(MonitorNetwork, ABoardThatStopsReadingKeepsTheFrameRateAndLosesNothing) {
    LoopbackListener board(0, 4096);
    startMonitor("tcp://" + loopback(board.port()));
    if (HasFatalFailure()) return;
    LoopbackSocket line = board.accept(10000);
    ASSERT_TRUE(line.ok());
    // The board reads nothing from here on, until the monitor has been ready
    // for several seconds. It still talks, as a busy board sends its
    // reports: one that says nothing either counts as silent, and its
    // connection is made anew.
    const auto talkUntil = [&line](Clock::time_point end) {
        while (Clock::now() < end) {
            line.send({0xE0, 0x10, 0x00});
            std::this_thread::sleep_for(200ms);
        }
    };
    talkUntil(monitor->startedAt() + 12s);
    const double angleBefore = shownAngle(*window);
    const auto before = Clock::now();
    talkUntil(before + 3s);
    const double angleAfter = shownAngle(*window);
    const double fps = (angleAfter - angleBefore) * 10 / seconds(Clock::now() - before);
    std::printf("frames per second while the board does not read: %.1f\n", fps);
    EXPECT_GE(fps, 50.0) << angleBefore << " -> " << angleAfter;

    // It reads again: the first frame, then a servo write of each whole
    // degree once, in order, up to where the sweep is.
    const Bytes got = line.receive(FIRST_FRAME.size() + 3 * 30, 5000);
    ASSERT_EQ(got.size(), FIRST_FRAME.size() + 3 * 30) << hex(got);
    EXPECT_EQ(hex(Bytes(got.begin(), got.begin() + long(FIRST_FRAME.size()))), hex(FIRST_FRAME));
    for (size_t i = 0; i < 30; ++i) {
        const size_t at = FIRST_FRAME.size() + 3 * i;
        ASSERT_EQ(hex(Bytes(got.begin() + long(at), got.begin() + long(at) + 3)), hex(Bytes{0xE0, uint8_t(i + 1), 0x00}))
            << "servo write " << i + 1;
    }
    EXPECT_EQ(count(monitor->output(), "OF_"), 0u);
    quit();
}

// While one board is on a listening monitor, a second one is refused, said
// once with its address; the first goes on.
TEST_F(MonitorNetwork, ASecondBoardIsRefusedAndNamedOnce) {
    const int port = freeLoopbackPort();
    startMonitor(MONITOR_LISTENS.monitorName(port));
    startSim(MONITOR_LISTENS, port);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(receivesFirstFrame(*sim, 40s));

    LoopbackSocket second = LoopbackSocket::connectTo(port);
    ASSERT_TRUE(second.ok());
    EXPECT_TRUE(second.closedByPeer(5000));
    const std::string refused = "OF_WARNING: ofSerial: tcp-listen://" + loopback(port) + ": refused a second board from " +
                                loopback(second.localPort()) + "; one board at a time\n";
    EXPECT_TRUE(eventually([&] { return count(monitor->output(), refused) == 1; }, 5s)) << monitor->output();

    // The first board is still the one on the line: its readings move on.
    const std::string before = row(*window, 0);
    EXPECT_TRUE(eventually([&] { return row(*window, 0) != before && showsAnalogValues(*window); }, 5s));
    EXPECT_EQ(count(monitor->output(), "OF_"), 1u) << monitor->output();
    quit();
}

namespace {

// Whether something listens on 127.0.0.1:port (read from /proc/net/tcp,
// which connecting would not leave untouched: ser2net opens its device for
// each connection).
bool listeningOn(int port) {
    std::ifstream tcp("/proc/net/tcp");
    char wanted[32];
    std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
    for (std::string line; std::getline(tcp, line);) {
        std::istringstream in(line);
        std::string slot, local, remote, state;
        in >> slot >> local >> remote >> state;
        if (local == wanted && state == "0A") return true;
    }
    return false;
}

// ser2net in front of a serial device, on a loopback port, with its own
// configuration in a temporary directory; stopped and cleaned up by the
// destructor.
class Ser2net {
public:
    Ser2net(const std::string& device, int port) {
        char dir[] = "/tmp/monitor-ser2net-XXXXXX";
        if (!mkdtemp(dir)) throw std::runtime_error("mkdtemp failed");
        dir_ = dir;
        std::ofstream(dir_ + "/ser2net.yaml") << "connection: &board\n"
                                              << "  accepter: tcp," << "127.0.0.1," << port << "\n"
                                              << "  connector: serialdev," << device << ",57600n81,local\n"
                                              << "  options:\n"
                                              << "    kickolduser: true\n";
        ChildProcess::Options o;
        o.argv = {SER2NET, "-n", "-u", "-c", dir_ + "/ser2net.yaml", "-P", dir_ + "/ser2net.pid"};
        o.out = ChildProcess::Stream::Null;
        o.err = ChildProcess::Stream::Null;
        o.graceMs = 2000;
        process_ = std::make_unique<ChildProcess>(o);
    }
    ~Ser2net() {
        process_.reset();  // SIGTERM, then SIGKILL after the grace period
        std::remove((dir_ + "/ser2net.yaml").c_str());
        std::remove((dir_ + "/ser2net.pid").c_str());
        rmdir(dir_.c_str());
    }
    Ser2net(const Ser2net&) = delete;
    Ser2net& operator=(const Ser2net&) = delete;

    bool running() { return !process_->waitExit(0); }

private:
    std::string dir_;
    std::unique_ptr<ChildProcess> process_;
};

}  // namespace

// A board on another machine's serial port, shared by ser2net (raw TCP):
// the monitor reaches it by tcp:// and shows its readings.
TEST_F(MonitorNetwork, ThroughSer2netTheReadingsShow) {
    sim = std::make_unique<SimProcess>(std::vector<std::string>{"--trace-bytes"});
    ASSERT_FALSE(sim->slavePath().empty());
    const int port = freeLoopbackPort();
    Ser2net server(sim->slavePath(), port);
    ASSERT_TRUE(eventually([&] { return listeningOn(port); }, 10s)) << "ser2net does not listen on " << port;
    ASSERT_TRUE(server.running());

    startMonitor("tcp://" + loopback(port));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(receivesFirstFrame(*sim, 40s));
    EXPECT_TRUE(eventually([&] { return showsAnalogValues(*window); }, 10s)) << row(*window, 0);
    EXPECT_EQ(count(monitor->output(), "firmata-monitor: board identified: firmware firmata-board-sim 2.5"), 1u)
        << monitor->output();
    quit();
}

// Through ser2net, a board that stops (the simulator held with SIGSTOP: the
// server still holds the connection) is said silent within 10 s; the
// monitor then makes a new connection every few seconds, and says the board
// is back, and sets it up again, only once it answers again.
TEST_F(MonitorNetwork, ThroughSer2netABoardThatStopsIsSilentAndBackOnlyWhenItAnswers) {
    sim = std::make_unique<SimProcess>(std::vector<std::string>{"--trace-bytes"});
    ASSERT_FALSE(sim->slavePath().empty());
    const int port = freeLoopbackPort();
    Ser2net server(sim->slavePath(), port);
    ASSERT_TRUE(eventually([&] { return listeningOn(port); }, 10s)) << "ser2net does not listen on " << port;
    const std::string device = "tcp://" + loopback(port);
    startMonitor(device);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(receivesFirstFrame(*sim, 40s));
    ASSERT_TRUE(eventually([&] { return showsAnalogValues(*window); }, 10s)) << row(*window, 0);

    sim->signal(SIGSTOP);
    const auto stopped = Clock::now();
    const std::string silent = "firmata-monitor: the board on " + device + " is silent; ";
    ASSERT_TRUE(eventually([&] { return count(monitor->output(), silent) == 1; }, 10s)) << monitor->output();
    std::printf("from the stop to the silent line: %.3f s\n", seconds(Clock::now() - stopped));
    std::this_thread::sleep_for(4s);  // a new connection or two, to nothing that answers
    EXPECT_EQ(count(monitor->output(), " is back"), 0u) << monitor->output();

    sim->signal(SIGCONT);
    const std::string back = "firmata-monitor: the board on " + device + " is back; configuring it again\n";
    ASSERT_TRUE(eventually([&] { return count(monitor->output(), back) == 1; }, 15s)) << monitor->output();
    ASSERT_TRUE(receivesFirstFrame(*sim, 10s, true));
    EXPECT_EQ(count(monitor->output(), silent), 1u) << monitor->output();
    quit();
}

// ser2net in front of a device that is not there takes each connection and
// drops it: a connection is not a board. It is never said to be back, and
// the lost line's errors come once, not once per connection or per byte.
TEST_F(MonitorNetwork, ASer2netWithNoBoardBehindItIsNeverBack) {
    const int port = freeLoopbackPort();
    Ser2net server("/tmp/firmata-no-such-board", port);
    ASSERT_TRUE(eventually([&] { return listeningOn(port); }, 10s)) << "ser2net does not listen on " << port;
    startMonitor("tcp://" + loopback(port));
    if (HasFatalFailure()) return;
    std::this_thread::sleep_until(monitor->startedAt() + 18s);  // the settle delay, then several looks
    const std::string out = monitor->output();
    EXPECT_EQ(count(out, " is back"), 0u) << out;
    EXPECT_LE(count(out, "OF_ERROR: ofSerial: Can't write to com port"), 2u) << out;
    EXPECT_LE(count(out, "OF_ERROR: ofSerial: trouble reading from port"), 1u) << out;
    EXPECT_LE(count(out, " is gone"), 1u) << out;
    quit();
}

// Names that cannot be used fail as a device that cannot be opened: one line
// that names the problem, then a window that shows no values and ends on
// escape. (An unknown host is the same line; it is tested with a resolver of
// the test's own, in-process, so that nothing asks the name server.)
struct BadName {
    const char* what;
    std::string (*device)(int portInUse);
    std::string (*problem)(int portInUse);
};

class MonitorBadName : public MonitorNetwork, public testing::WithParamInterface<BadName> {};

const BadName BAD_NAMES[] = {
    {"NoPort", [](int) { return std::string("tcp://127.0.0.1"); },
     [](int) { return std::string("no port (the name ends in :PORT, 1 to 65535)"); }},
    {"PortAbove65535", [](int) { return std::string("tcp://127.0.0.1:65536"); },
     [](int) { return std::string("port 65536 is outside 1 to 65535"); }},
    {"PortZero", [](int) { return std::string("tcp-listen://:0"); },
     [](int) { return std::string("port 0 is outside 1 to 65535"); }},
    {"Ipv6WithoutBrackets", [](int) { return std::string("tcp://::1:3030"); },
     [](int) { return std::string("an IPv6 address goes in brackets, as in [::1]:PORT"); }},
    {"PortInUse", [](int port) { return "tcp-listen://" + loopback(port); },
     [](int port) { return "cannot listen on " + loopback(port) + ": Address already in use"; }},
};

INSTANTIATE_TEST_SUITE_P(Names, MonitorBadName, testing::ValuesIn(BAD_NAMES),
                         [](const testing::TestParamInfo<BadName>& info) { return std::string(info.param.what); });

TEST_P(MonitorBadName, GivesItsLineAndTheWindowStaysAlive) {
    LoopbackListener inUse;
    const std::string device = GetParam().device(inUse.port());
    startMonitor(device);
    if (HasFatalFailure()) return;
    const std::string line =
        "OF_ERROR: ofSerial: unable to open port: " + device + ": " + GetParam().problem(inUse.port()) + "\n";
    ASSERT_TRUE(eventually([&] { return count(monitor->output(), line) == 1; }, 10s)) << monitor->output();
    const MonitorView noBoard{false, false, columnWithNoValues("0.0000000")};
    EXPECT_TRUE(eventually([&] { return row(*window, 0) == noBoard.column[0]; }, 5s)) << row(*window, 0);
    for (int r = 0; r < 10; ++r) EXPECT_EQ(row(*window, r), noBoard.column[size_t(r)]);
    ASSERT_EQ(monitor->finish(0ms), -1) << "the monitor ended by itself";
    quit();
    EXPECT_EQ(count(monitor->output(), "OF_"), 1u) << monitor->output();
}
