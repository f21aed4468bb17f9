// firmata-board-sim --replay: the board's side of a capture played to a
// host with its timing, and (--expect) the host's bytes compared with the
// capture's.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include "RunProgram.h"
#include "SimHarness.h"
#include "TempFile.h"

namespace {
using Bytes = std::vector<uint8_t>;

// The board announces itself at once and sends a reading 0.3 s later; the
// host sets pin 48 to OUTPUT and asks for the version.
const char* const kCapture =
    "firmata-capture 1\n"
    "0.000000 open 57600 /dev/pts/9\n"
    "0.001000 board F9 02 05\n"
    "0.100000 host F4 30\n"
    "0.101000 host 01\n"
    "0.200000 host F9\n"
    "0.300000 board E3 7F 07\n"
    "0.400000 close\n"
    "0.500000 open 57600 /dev/pts/9\n"
    "0.600000 board E1 01 00\n";  // a second session: not replayed

struct HostRun {
    Bytes send;
    std::string verdict;  // the simulator's line about it
    int status;
};
}  // namespace

TEST(Replay, TheHostsBytesAreComparedWithTheCapturesAndTheVerdictIsTheExitStatus) {
    TempFile capture(kCapture);
    const std::vector<HostRun> runs = {
        {{0xF4, 0x30, 0x01, 0xF9}, "expect: the host sent the capture's 4 bytes in the same order", 0},
        // More than the capture holds: what follows its end is not compared.
        {{0xF4, 0x30, 0x01, 0xF9, 0xFF}, "expect: the host sent the capture's 4 bytes in the same order", 0},
        {{0xF4, 0x30, 0x00, 0xF9},
         "expect: first difference at host byte 2 (0.101 s into the capture): the capture has SET_PIN_MODE 48 "
         "OUTPUT [F4 30 01], the host sent [F4 30 00]",
         1},
        {{0xF4, 0x30, 0x01},
         "expect: the host sent 3 of the capture's 4 bytes; the next would have been REPORT_VERSION request [F9] "
         "(0.200 s into the capture)",
         1},
    };
    for (const HostRun& run : runs) {
        SimProcess sim({"--replay", capture.path, "--expect"});
        ASSERT_FALSE(sim.slavePath().empty());
        EXPECT_FALSE(sim.waitLine("replaying 2 board chunks of " + capture.path + ", expecting 4 host bytes").empty());
        {
            HostLine host(sim.slavePath());
            const auto opened = SteadyClock::now();
            host.send(run.send);
            // The board's side as recorded, at its time: the reading 0.3 s
            // after the announcement, and nothing of the second session.
            EXPECT_EQ(host.receive(3, 5000), (Bytes{0xF9, 0x02, 0x05}));
            EXPECT_EQ(host.receive(3, 5000), (Bytes{0xE3, 0x7F, 0x07}));
            EXPECT_GE(msBetween(opened, SteadyClock::now()), 250.0);
            EXPECT_TRUE(host.receiveFor(300).empty());
        }
        EXPECT_FALSE(sim.waitLine(run.verdict).empty()) << run.verdict;
        EXPECT_EQ(sim.waitExit(), run.status) << run.verdict;
    }
}

// A capture in which the host sent nothing is matched by a host that sends
// nothing, and by a stop before any host came: nothing of it is missing.
TEST(Replay, AHostSideWithoutBytesIsMatchedByAHostThatSendsNothing) {
    TempFile capture("firmata-capture 1\n0.000000 open 57600 /dev/pts/9\n0.001000 board F9 02 05\n");
    for (const bool hostCame : {true, false}) {
        SimProcess sim({"--replay", capture.path, "--expect"});
        ASSERT_FALSE(sim.slavePath().empty());
        EXPECT_FALSE(sim.waitLine("waiting for a host").empty());
        if (hostCame) {
            HostLine host(sim.slavePath());
            EXPECT_EQ(host.receive(3, 5000), (Bytes{0xF9, 0x02, 0x05}));
        } else {
            sim.signal(SIGTERM);
        }
        EXPECT_FALSE(sim.waitLine("expect: the host sent the capture's 0 bytes in the same order").empty())
            << (hostCame ? "hung up" : "stopped");
        EXPECT_EQ(sim.waitExit(), 0);
    }
}

TEST(Replay, AtSpeedZeroTheBoardsSideComesAsFastAsTheLineCarriesIt) {
    TempFile capture("firmata-capture 1\n0.0 open 57600 x\n0.0 board F9 02 05\n30.0 board E3 7F 07\n");
    SimProcess sim({"--replay", capture.path, "--speed", "0"});
    ASSERT_FALSE(sim.slavePath().empty());
    HostLine host(sim.slavePath());
    EXPECT_EQ(host.receive(6, 2000), (Bytes{0xF9, 0x02, 0x05, 0xE3, 0x7F, 0x07}));
    EXPECT_FALSE(sim.waitLine("replay done").empty());
}

TEST(Replay, BadReplayCommandLinesAndFilesAreRefused) {
    TempFile capture(kCapture);
    TempFile notACapture("0 F9 02 05\n");
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--expect"}, "--expect needs --replay"},
        {{"--speed", "2"}, "--speed needs --replay"},
        {{"--replay", capture.path, "--script", capture.path}, "--script and --replay do not go together"},
        {{"--replay", capture.path, "--speed", "-1"}, "bad value for --speed: -1"},
        {{"--replay", capture.path, "--speed", "fast"}, "bad value for --speed: fast"},
        {{"--replay", "/nonexistent.cap"}, "/nonexistent.cap: cannot read: No such file or directory"},
        {{"--replay", "/"}, "/: cannot read: Is a directory"},
        {{"--replay", notACapture.path}, "not a capture file"},
    };
    for (const auto& [args, message] : cases) {
        const ProgramResult r = runProgram(BOARD_SIM_PROGRAM, args, 10000);
        EXPECT_EQ(r.exitStatus, 2) << message;
        EXPECT_NE((r.out + r.err).find(message), std::string::npos) << r.out << r.err;
    }
}
