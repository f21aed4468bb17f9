// Network device names taken apart: what is a network name, what it names,
// and the problem text of every kind of bad one. Nothing is resolved.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <firmata-client/ofNetworkLink.h>
#include <firmata-client/ofSerial.h>

namespace {

struct NameCase {
    const char* device;
    ofNetworkName::Kind kind;
    const char* host;
    int port;
    const char* problem;  // "" for a usable name
};

const std::vector<NameCase> NAMES = {
    // Serial devices, as before: anything without one of the two prefixes.
    {"COM2", ofNetworkName::SERIAL, "", 0, ""},
    {"/dev/ttyACM0", ofNetworkName::SERIAL, "", 0, ""},
    {"tcp:/board:3030", ofNetworkName::SERIAL, "", 0, ""},
    {"TCP://board:3030", ofNetworkName::SERIAL, "", 0, ""},
    {"udp://board:3030", ofNetworkName::SERIAL, "", 0, ""},
    // Connecting out.
    {"tcp://192.168.4.1:3030", ofNetworkName::CONNECT, "192.168.4.1", 3030, ""},
    {"tcp://firmata-board.local:3030", ofNetworkName::CONNECT, "firmata-board.local", 3030, ""},
    {"tcp://[::1]:1", ofNetworkName::CONNECT, "::1", 1, ""},
    {"tcp://[fe80::1%eth0]:65535", ofNetworkName::CONNECT, "fe80::1%eth0", 65535, ""},
    {"tcp://127.0.0.1:00080", ofNetworkName::CONNECT, "127.0.0.1", 80, ""},
    // Listening.
    {"tcp-listen://:3030", ofNetworkName::LISTEN, "", 3030, ""},
    {"tcp-listen://127.0.0.1:3030", ofNetworkName::LISTEN, "127.0.0.1", 3030, ""},
    {"tcp-listen://[::]:3030", ofNetworkName::LISTEN, "::", 3030, ""},
    // Bad ones: each says what is wrong.
    {"tcp://board", ofNetworkName::CONNECT, "", 0, "no port (the name ends in :PORT, 1 to 65535)"},
    {"tcp://board:", ofNetworkName::CONNECT, "board", 0, "no port (the name ends in :PORT, 1 to 65535)"},
    {"tcp-listen://3030", ofNetworkName::LISTEN, "", 0, "no port (the name ends in :PORT, 1 to 65535)"},
    {"tcp-listen://", ofNetworkName::LISTEN, "", 0, "no port (the name ends in :PORT, 1 to 65535)"},
    {"tcp://:3030", ofNetworkName::CONNECT, "", 0, "no host (the name is tcp://HOST:PORT)"},
    {"tcp://board:0", ofNetworkName::CONNECT, "board", 0, "port 0 is outside 1 to 65535"},
    {"tcp://board:65536", ofNetworkName::CONNECT, "board", 0, "port 65536 is outside 1 to 65535"},
    {"tcp-listen://:99999", ofNetworkName::LISTEN, "", 0, "port 99999 is outside 1 to 65535"},
    {"tcp://board:123456", ofNetworkName::CONNECT, "board", 0, "port 123456 is not a number from 1 to 65535"},
    {"tcp://board:-1", ofNetworkName::CONNECT, "board", 0, "port -1 is not a number from 1 to 65535"},
    {"tcp://board:30x", ofNetworkName::CONNECT, "board", 0, "port 30x is not a number from 1 to 65535"},
    {"tcp://board:3030/", ofNetworkName::CONNECT, "board", 0, "port 3030/ is not a number from 1 to 65535"},
    {"tcp://::1:3030", ofNetworkName::CONNECT, "", 0, "an IPv6 address goes in brackets, as in [::1]:PORT"},
    {"tcp://[::1:3030", ofNetworkName::CONNECT, "", 0, "no ] after the IPv6 address"},
    {"tcp://[::1]3030", ofNetworkName::CONNECT, "::1", 0, "no port (the name ends in :PORT, 1 to 65535)"},
    {"tcp://[]:3030", ofNetworkName::CONNECT, "", 0, "no address between [ and ]"},
};

}  // namespace

TEST(NetworkName, EachFormParsesToItsKindHostPortOrProblem) {
    for (const NameCase& c : NAMES) {
        SCOPED_TRACE(c.device);
        const ofNetworkName name = ofParseNetworkName(c.device);
        EXPECT_EQ(name.kind, c.kind);
        EXPECT_EQ(name.problem, c.problem);
        if (*c.problem == '\0') {
            EXPECT_EQ(name.host, c.host);
            EXPECT_EQ(name.port, c.port);
        }
    }
}

// The monitor's quiet look for a lost board asks ofSerialDevicePresent()
// first: a usable network name lets the look go on to the link itself, a bad
// one never does, and a serial name still means its path.
TEST(NetworkName, PresenceOfANetworkNameIsWhetherItCanBeUsed) {
    for (const NameCase& c : NAMES) {
        if (c.kind == ofNetworkName::SERIAL) continue;
        SCOPED_TRACE(c.device);
        EXPECT_EQ(ofSerialDevicePresent(c.device), *c.problem == '\0');
    }
    EXPECT_FALSE(ofSerialDevicePresent("tcp:/board:3030"));  // a path that is not there
    EXPECT_EQ(ofSerialDevicePath("tcp://board:3030"), "tcp://board:3030");
}
