// firmata-probe with no DEVICE opens /dev/COM2, the monitor's device.

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include <unistd.h>

#include "RunProgram.h"
#include "SimHarness.h"

namespace {

constexpr const char* kCom2 = "/dev/COM2";

// Removes /dev/COM2 at the end if it is a symlink into /dev/pts/ (the
// simulator's, should the test fail before the simulator removes it).
struct Com2Cleanup {
    ~Com2Cleanup() {
        char target[256];
        ssize_t n = readlink(kCom2, target, sizeof target - 1);
        if (n > 0 && std::string(target, size_t(n)).rfind("/dev/pts/", 0) == 0) unlink(kCom2);
    }
};

TEST(ProbeCom2, DefaultDeviceIsCom2) {
    if (access("/dev", W_OK) != 0) GTEST_SKIP() << "needs to create /dev/COM2 (run as root)";
    Com2Cleanup cleanup;
    SimProcess sim({"--link", kCom2});
    ASSERT_FALSE(sim.slavePath().empty());
    ASSERT_FALSE(sim.waitLine("link").empty()) << "simulator made no /dev/COM2 link";

    ProgramResult r = runProgram(PROBE_PROGRAM, {"--timeout", "20"}, 60000);
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("probing /dev/COM2 at 57600 baud\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("protocol 2.5, firmware firmata-board-sim 2.5\n"), std::string::npos) << r.out;

    sim.signal(SIGTERM);
    EXPECT_EQ(sim.waitExit(), 0);
}

}  // namespace
