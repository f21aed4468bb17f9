// firmata-board-sim on the network (--tcp-listen, --tcp-connect) and the
// probe reaching it by a network name, on the loopback interface only: the
// same board as on a pty, one host at a time, and a board that connects out
// trying again every second.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LoopbackSocket.h"
#include "RunProgram.h"
#include "SimHarness.h"

namespace {
using Bytes = std::vector<uint8_t>;

// F9 02 05, then F0 79 02 05, "firmata-board-sim" as character pairs, F7:
// what the board says when a host comes, on a pty as here.
Bytes announcement() {
    Bytes out = {0xF9, 0x02, 0x05, 0xF0, 0x79, 0x02, 0x05};
    for (char c : std::string("firmata-board-sim")) {
        out.push_back(uint8_t(c));
        out.push_back(0);
    }
    out.push_back(0xF7);
    return out;
}

std::string loopback(int port) { return "127.0.0.1:" + std::to_string(port); }

constexpr int RUN_LIMIT_MS = 60000;
}  // namespace

TEST(BoardSimNetwork, ListensTakesOneHostAtATimeAndStartsAfreshForTheNext) {
    const int port = freeLoopbackPort();
    SimProcess sim({"--tcp-listen", loopback(port)}, "] listening on ");
    ASSERT_FALSE(sim.waitLine("waiting for a host").empty()) << "no start";

    LoopbackSocket host = LoopbackSocket::connectTo(port);
    ASSERT_TRUE(host.ok());
    EXPECT_EQ(host.receive(announcement().size(), 5000), announcement());
    host.send({0xF9});
    EXPECT_FALSE(sim.waitLine("version request").empty());
    EXPECT_EQ(host.receive(3, 5000), (Bytes{0xF9, 0x02, 0x05}));

    LoopbackSocket second = LoopbackSocket::connectTo(port);
    ASSERT_TRUE(second.ok());
    EXPECT_TRUE(second.closedByPeer(5000));
    EXPECT_FALSE(sim.waitLine("refused a second host from " + loopback(second.localPort())).empty());

    host.close();
    EXPECT_FALSE(sim.waitLine("host hung up, waiting for a new connection").empty());
    LoopbackSocket next = LoopbackSocket::connectTo(port);
    ASSERT_TRUE(next.ok());
    EXPECT_EQ(next.receive(announcement().size(), 5000), announcement());
}

TEST(BoardSimNetwork, ConnectsOutAndTriesAgainEverySecond) {
    const int port = freeLoopbackPort();
    SimProcess sim({"--tcp-connect", loopback(port)}, "] connecting to ");
    // Nobody listens yet: said once, and tried again.
    EXPECT_FALSE(sim.waitLine("cannot connect to the host: Connection refused; trying again every second").empty());
    LoopbackListener host(port);
    LoopbackSocket line = host.accept(5000);
    ASSERT_TRUE(line.ok()) << "the board did not connect within 5 s";
    EXPECT_EQ(line.receive(announcement().size(), 5000), announcement());

    // The host hangs up; the board comes back on its own.
    line.close();
    EXPECT_FALSE(sim.waitLine("host hung up").empty());
    LoopbackSocket again = host.accept(5000);
    ASSERT_TRUE(again.ok()) << "the board did not connect again within 5 s";
    EXPECT_EQ(again.receive(announcement().size(), 5000), announcement());
}

TEST(BoardSimNetwork, BadNetworkOptionsExitWithTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {"--tcp-listen", "0"},
        {"--tcp-listen", "127.0.0.1"},
        {"--tcp-connect", "127.0.0.1"},
        {"--tcp-connect", "127.0.0.1:70000"},
        {"--tcp-listen", "3030", "--tcp-connect", "127.0.0.1:3030"},
        {"--tcp-listen", "3030", "--link", "/tmp/board-sim-never-made"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[1]);
        const ProgramResult r = runProgram(BOARD_SIM_PROGRAM, args, RUN_LIMIT_MS);
        EXPECT_EQ(r.exitStatus, 2) << r.out << r.err;
        EXPECT_NE(r.err.find("(see --help)"), std::string::npos) << r.err;
    }
}

// The probe takes a network name like a device: the board that listens
// answers, and a name without a port is refused with the problem named.
TEST(ProbeNetwork, ReportsTheBoardOverTcpAndNamesABadName) {
    const int port = freeLoopbackPort();
    SimProcess sim({"--tcp-listen", loopback(port)}, "] listening on ");
    const ProgramResult r = runProgram(PROBE_PROGRAM, {"tcp://" + loopback(port), "--timeout", "20"}, RUN_LIMIT_MS);
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    // No baud rate: it does not apply to a network link.
    EXPECT_NE(r.out.find("\nprobing tcp://" + loopback(port) + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nprotocol 2.5, firmware firmata-board-sim 2.5\n"), std::string::npos) << r.out;

    const ProgramResult bad = runProgram(PROBE_PROGRAM, {"tcp://127.0.0.1", "--timeout", "2"}, RUN_LIMIT_MS);
    EXPECT_EQ(bad.exitStatus, 2) << bad.out << bad.err;
    EXPECT_NE(bad.out.find("OF_ERROR: ofSerial: unable to open port: tcp://127.0.0.1: no port"), std::string::npos)
        << bad.out;
}
