// firmata-probe as a process: against the simulated board through its
// pseudo-terminal, and on its failure paths.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "PtyPair.h"
#include "RunProgram.h"
#include "SimHarness.h"
#include "TempFile.h"

namespace {

const std::string kProbe = PROBE_PROGRAM;
// Generous against a loaded machine: a run that answers ends long before.
constexpr int kRunLimitMs = 60000;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(ProbePty, ReportsTheSimulatedBoardsVersions) {
    SimProcess sim({});
    ASSERT_FALSE(sim.slavePath().empty());
    ProgramResult r = runProgram(kProbe, {sim.slavePath(), "--timeout", "20"}, kRunLimitMs);
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "ofSerial: listing devices (")) << r.out;
    EXPECT_TRUE(contains(r.out, "probing " + sim.slavePath() + " at 57600 baud\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "\nprotocol 2.5, firmware firmata-board-sim 2.5\n")) << r.out;
    // The probe asked, and did not wait the monitor's 10-second settle delay.
    EXPECT_FALSE(sim.waitLine("version request").empty());
    EXPECT_FALSE(sim.waitLine("firmware request").empty());
    EXPECT_LT(r.seconds, 10.0);
}

// Each line of the watch is one change: an input's first reading, then only
// readings that differ from that input's previous line. Afterwards the board
// no longer streams: reporting was switched off for all eight inputs.
TEST(ProbePty, WatchPrintsEachChangeOnceAndSwitchesReportingOffAfter) {
    SimProcess sim({});
    ASSERT_FALSE(sim.slavePath().empty());
    ProgramResult r = runProgram(kProbe, {sim.slavePath(), "--timeout", "20", "--watch", "1"}, kRunLimitMs);
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;

    std::map<int, int> last;
    int changes = 0;
    bool watching = false;
    for (const std::string& line : linesOf(r.out)) {
        if (line == "watching analog inputs 0..7 for 1 s") {
            watching = true;
            continue;
        }
        int pin = -1, value = -1;
        char rest = 0;
        if (std::sscanf(line.c_str(), "analog %d: %d%c", &pin, &value, &rest) != 2) continue;
        ASSERT_TRUE(watching) << "reading before the watch began: " << line;
        ASSERT_TRUE(pin >= 0 && pin < 8) << line;
        ASSERT_TRUE(value >= 0 && value <= 1023) << line;
        auto it = last.find(pin);
        if (it != last.end()) {
            EXPECT_NE(it->second, value) << "unchanged reading printed again: " << line;
        }
        last[pin] = value;
        ++changes;
    }
    EXPECT_EQ(last.size(), 8u) << r.out;
    // The simulator's waves move every sample: a second gives many changes.
    EXPECT_GT(changes, 16) << r.out;
    for (int i = 0; i < 8; ++i) {
        EXPECT_FALSE(sim.waitLine("analog " + std::to_string(i) + " reporting off").empty()) << i;
    }
}

// --settle waits the client's settle delay before asking, as the monitor
// does; without it the answer comes at once (see above).
TEST(ProbePty, SettleWaitsTheClientsDelayFirst) {
    SimProcess sim({});
    ASSERT_FALSE(sim.slavePath().empty());
    ProgramResult r = runProgram(kProbe, {sim.slavePath(), "--settle", "--timeout", "20"}, kRunLimitMs);
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_GT(r.seconds, 10.0);
    EXPECT_TRUE(contains(r.out, "waiting 10 s for the board to settle\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "\nprotocol 2.5, firmware firmata-board-sim 2.5\n")) << r.out;
}

// A board that answers the version but has no firmware report still counts
// as an answer, and the missing part is named.
TEST(ProbePty, NamesTheMissingPartOfAPartialAnswer) {
    TempFile script("0 F9 02 05\n");
    SimProcess sim({"--script", script.path});
    ASSERT_FALSE(sim.slavePath().empty());
    ProgramResult r = runProgram(kProbe, {sim.slavePath(), "--timeout", "1.5"}, kRunLimitMs);
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "\nprotocol 2.5, firmware not reported\n")) << r.out;
}

// Ctrl-C and SIGTERM end any wait of the probe within a second, with 130:
// the pin survey on a board that answers only its version and firmware, and
// a watch, whose reporting is switched off again on the way out.
TEST(ProbePty, ASignalEndsAnyWaitWithOneHundredThirty) {
    TempFile script("0 F9 02 05\n0 F0 79 02 05 41 00 F7\n");
    SimProcess quiet({"--script", script.path});
    SimProcess live({});
    ASSERT_FALSE(quiet.slavePath().empty());
    ASSERT_FALSE(live.slavePath().empty());
    for (const int signal : {SIGINT, SIGTERM}) {
        ProgramResult r = runProgramSignalled(kProbe, {quiet.slavePath(), "--pins", "--timeout", "20"}, signal, 600,
                                              kRunLimitMs);
        EXPECT_EQ(r.exitStatus, 130) << r.out << r.err;
        EXPECT_GE(r.secondsAfterSignal, 0.0);
        EXPECT_LT(r.secondsAfterSignal, 1.0);
        EXPECT_TRUE(contains(r.err, "firmata-probe: interrupted.\n")) << r.err;

        r = runProgramSignalled(kProbe, {live.slavePath(), "--watch", "20"}, signal, 1500, kRunLimitMs);
        EXPECT_EQ(r.exitStatus, 130) << r.out << r.err;
        EXPECT_LT(r.secondsAfterSignal, 1.0);
        EXPECT_TRUE(contains(r.out, "\nanalog 0: ")) << r.out;
        EXPECT_FALSE(live.waitLine("analog 7 reporting off").empty());
    }
}

TEST(ProbePty, MissingDeviceExitsWithTwoAndSaysWhy) {
    ProgramResult r = runProgram(kProbe, {"/nonexistent/tty-for-probe-test", "--timeout", "20"}, kRunLimitMs);
    EXPECT_EQ(r.exitStatus, 2) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "OF_ERROR: ofSerial: unable to open port\n")) << r.out;
    EXPECT_TRUE(contains(r.err, "firmata-probe: cannot open /nonexistent/tty-for-probe-test: no such device.\n")) << r.err;
    // It gives up at once instead of waiting out the time-out.
    EXPECT_LT(r.seconds, 20.0);
}

// What is no serial port at all is refused at once, whatever the time-out:
// nothing there will ever answer.
TEST(ProbePty, WhatIsNotASerialPortExitsWithTwoAtOnce) {
    TempFile file("not a board\n");
    char dir[] = "/tmp/probe-dir-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    for (const std::string& path : {std::string("/dev/null"), file.path, std::string(dir)}) {
        ProgramResult r = runProgram(kProbe, {path, "--timeout", "20"}, kRunLimitMs);
        EXPECT_EQ(r.exitStatus, 2) << path << "\n" << r.out << r.err;
        EXPECT_TRUE(contains(r.err, "firmata-probe: " + path + " is not a serial port.\n")) << path << "\n" << r.err;
        EXPECT_LT(r.seconds, 5.0) << path;
    }
    rmdir(dir);
}

// A second probe on a line a probe is watching: refused with the in-use
// line; the first one watches on to the end.
TEST(ProbePty, ASecondProbeOnTheSameLineIsRefusedWhileTheFirstWatchesOn) {
    SimProcess sim({});
    ASSERT_FALSE(sim.slavePath().empty());
    ProgramResult first;
    std::thread watching([&] {
        first = runProgram(kProbe, {sim.slavePath(), "--timeout", "20", "--watch", "3"}, kRunLimitMs);
    });
    // The first probe has the line once the simulator hears it ask.
    const bool asked = !sim.waitLine("analog 0 reporting on", 20000).empty();
    ProgramResult second;
    if (asked) second = runProgram(kProbe, {sim.slavePath(), "--timeout", "20"}, kRunLimitMs);
    watching.join();
    ASSERT_TRUE(asked) << "the first probe never started watching";

    EXPECT_EQ(second.exitStatus, 2) << second.out << second.err;
    EXPECT_TRUE(contains(second.out, "OF_ERROR: ofSerial: unable to open port: " + sim.slavePath() +
                                         " is in use by another program\n"))
        << second.out;
    EXPECT_TRUE(contains(second.err, "firmata-probe: " + sim.slavePath() + " is in use by another program.\n"))
        << second.err;
    EXPECT_LT(second.seconds, 5.0);

    EXPECT_EQ(first.exitStatus, 0) << first.out << first.err;
    EXPECT_TRUE(contains(first.out, "\nprotocol 2.5, firmware firmata-board-sim 2.5\n")) << first.out;
    EXPECT_TRUE(contains(first.out, "\nanalog 0: ")) << first.out;
    EXPECT_FALSE(contains(first.out, "OF_ERROR")) << first.out;
}

// A line that stays silent: the probe asks (again while waiting), waits the
// whole time-out, then explains.
TEST(ProbePty, SilentLineExitsWithThreeAfterTheTimeout) {
    PtyPair pty;
    ProgramResult r = runProgram(kProbe, {pty.slavePath(), "--timeout", "2.5"}, kRunLimitMs);
    EXPECT_EQ(r.exitStatus, 3) << r.out << r.err;
    EXPECT_GE(r.seconds, 2.5);
    EXPECT_TRUE(contains(r.err, "no answer from " + pty.slavePath() + " within 2.5 s")) << r.err;
    for (const char* cause : {"wrong port", "wrong baud rate", "no Firmata"}) {
        EXPECT_TRUE(contains(r.err, cause)) << cause << "\n" << r.err;
    }
    EXPECT_FALSE(contains(r.out, "protocol ")) << r.out;

    const std::vector<uint8_t> sent = pty.received(0);
    const std::vector<uint8_t> ask = {0xF9, 0xF0, 0x79, 0xF7};
    ASSERT_GE(sent.size(), 2 * ask.size()) << "asked once only";
    EXPECT_TRUE(std::equal(ask.begin(), ask.end(), sent.begin()));
}

// The board answers, then its line goes away during the watch (the other
// side of the pty closes, as when a USB board is unplugged): the probe stops
// at once and says so, instead of watching a dead line and reporting success.
TEST(ProbePty, LosingTheLineDuringAWatchExitsWithFour) {
    PtyPair pty;
    const std::string path = pty.slavePath();
    pty.send({0xF9, 0x02, 0x05, 0xF0, 0x79, 0x02, 0x05, 0x41, 0x00, 0xF7});
    // Unplugged once the watch has begun: the probe switches analog
    // reporting on (C0 ...) only after it has the answers.
    std::thread unplug([&pty] {
        for (std::vector<uint8_t> b; (b = pty.receive(1, 20000)).size() == 1 && b[0] != 0xC0;) {
        }
        pty.hangUp();
    });
    ProgramResult r = runProgram(kProbe, {path, "--timeout", "20", "--watch", "30"}, kRunLimitMs);
    unplug.join();
    EXPECT_EQ(r.exitStatus, 4) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "protocol 2.5, firmware A 2.5\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "OF_ERROR: ofSerial: trouble reading from port\n")) << r.out;
    EXPECT_TRUE(contains(r.err, "lost the line to " + path)) << r.err;
    EXPECT_LT(r.seconds, 30.0);
}

TEST(ProbePty, BadCommandLineExitsWith64AndHelpWithZero) {
    const std::pair<const char*, std::string> cases[] = {
        {"fast", "firmata-probe: bad value for --baud: \"fast\" (a positive whole number)\n"},
        {"12345", "firmata-probe: --baud 12345: the system offers no such line speed (9600, 57600 and 115200 are)\n"},
    };
    for (const auto& [baud, line] : cases) {
        ProgramResult bad = runProgram(kProbe, {"--baud", baud}, kRunLimitMs);
        EXPECT_EQ(bad.exitStatus, 64) << baud;
        EXPECT_EQ(bad.err.substr(0, bad.err.find('\n') + 1), line) << bad.err;
        EXPECT_TRUE(contains(bad.err, "Usage: firmata-probe [DEVICE]")) << bad.err;
        EXPECT_TRUE(bad.out.empty()) << "opened a port after a bad command line: " << bad.out;
    }

    // The help reads like a manual page, every exit status explained.
    ProgramResult help = runProgram(kProbe, {"--help"}, kRunLimitMs);
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_EQ(help.out.rfind("NAME\n    firmata-probe - ", 0), 0u) << help.out;
    for (const char* section : {"\nSYNOPSIS\n", "\nDESCRIPTION\n", "\nOPTIONS\n", "\nEXIT STATUS\n", "\nEXAMPLES\n"})
        EXPECT_TRUE(contains(help.out, section)) << section;
    for (const char* status : {"\n    0 ", "\n    2 ", "\n    3 ", "\n    4 ", "\n    5 ", "\n    6 ", "\n    7 ",
                               "\n    8 ", "\n    9 ", "\n    64 "})
        EXPECT_TRUE(contains(help.out, status)) << "exit status" << status;
}

}  // namespace
