// firmata-board-sim --firmware configurable: its serial ports 1..3, each on a
// pty of its own (the notes' open of Serial1 at 9600, a write that comes out
// of the port's pty, bytes typed there read back while continuous reading
// is on, lost while the port is closed), or looped to each other
// (--serial-loop), and the firmware's list of reads that a second start
// fills and one stop does not empty.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <firmata-client/ofSevenBit.h>

#include "ConfigurableSession.h"
#include "SimHarness.h"

using namespace configurable_test;

namespace {
const Bytes kOpen1At9600 = {0xF0, 0x60, 0x11, 0x00, 0x4B, 0x00, 0xF7};

// "serial 1: pty /dev/pts/N" -> the path.
std::string serialPty(SimProcess& sim, int port) {
    const std::string marker = "serial " + std::to_string(port) + ": pty ";
    const std::string line = sim.waitLine(marker);
    const size_t at = line.find(marker);
    return at == std::string::npos ? std::string() : line.substr(at + marker.size());
}

Bytes pairs(const std::string& text) {
    Bytes out;
    ofAppendPairs(out, text);
    return out;
}

// The data bytes of the replies F0 60 (40|port) pairs F7 in `bytes`, as
// text; false if anything else is there.
bool readReplies(const Bytes& bytes, int port, std::string& text) {
    for (size_t i = 0; i < bytes.size();) {
        if (i + 3 > bytes.size() || bytes[i] != 0xF0 || bytes[i + 1] != 0x60 || bytes[i + 2] != (0x40 | port)) return false;
        const size_t end = size_t(std::find(bytes.begin() + long(i), bytes.end(), 0xF7) - bytes.begin());
        if (end == bytes.size() || (end - i - 3) % 2 != 0) return false;
        text += ofReadPairString(bytes, i + 3, end);
        i = end + 1;
    }
    return true;
}

Bytes withPrefix(Bytes prefix, const Bytes& rest, uint8_t last = 0xF7) {
    prefix.insert(prefix.end(), rest.begin(), rest.end());
    prefix.push_back(last);
    return prefix;
}
}  // namespace

TEST(BoardSimSerial, APortOnItsPtyWritesWhatTheHostSendsAndReadsWhatIsTyped) {
    Session s;
    const std::string path = serialPty(s.sim, 1);
    ASSERT_FALSE(path.empty());
    HostLine device(path);
    // Not open yet: a write is ignored, typed bytes are lost.
    EXPECT_EQ(s.ask(withPrefix({0xF0, 0x60, 0x21}, pairs("x"))), Bytes{});
    EXPECT_FALSE(s.sim.waitLine("serial 1 write 78 ignored: port not open").empty());
    device.send({'z'});
    EXPECT_FALSE(s.sim.waitLine("serial 1 received 7A (1 byte for serial 1 lost: port not open)").empty());

    EXPECT_EQ(s.ask(kOpen1At9600), Bytes{});
    EXPECT_FALSE(s.sim.waitLine("serial 1 open at 9600 baud (pins 19 RX1, 18 TX1)").empty());
    EXPECT_EQ(s.ask({0xF0, 0x6D, 0x13, 0xF7}), (Bytes{0xF0, 0x6E, 0x13, 0x0A, 0x00, 0xF7}));
    s.host.send(withPrefix({0xF0, 0x60, 0x21}, pairs("hello")));
    EXPECT_EQ(device.receive(5, 3000), (Bytes{'h', 'e', 'l', 'l', 'o'}));

    // Typed before reading starts: held in the port's buffer, read once it
    // starts.
    device.send({'a', 'b'});
    EXPECT_FALSE(s.sim.waitLine("serial 1 received 61 62").empty());
    s.host.send({0xF0, 0x60, 0x31, 0x00, 0xF7});
    std::string text;
    Bytes got = withoutBootText(s.host.receiveFor(300));
    EXPECT_TRUE(readReplies(got, 1, text)) << hexText(got);
    EXPECT_EQ(text, "ab");
    // At 9600 baud bytes come about 1 ms apart: many replies, in order.
    device.send({'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'});
    got = withoutBootText(s.host.receiveFor(400));
    text.clear();
    EXPECT_TRUE(readReplies(got, 1, text)) << hexText(got);
    EXPECT_EQ(text, "0123456789");
    // Stopped: nothing more is sent.
    s.ask({0xF0, 0x60, 0x31, 0x01, 0xF7});
    device.send({'q'});
    EXPECT_FALSE(s.sim.waitLine("serial 1 received 71").empty());
    EXPECT_EQ(withoutBootText(s.host.receiveFor(300)), Bytes{});
}

TEST(BoardSimSerial, TwoStartsNeedTwoStops) {
    Session s;
    HostLine device(serialPty(s.sim, 1));
    s.ask(kOpen1At9600);
    s.ask({0xF0, 0x60, 0x31, 0x00, 0xF7});
    s.ask({0xF0, 0x60, 0x31, 0x00, 0xF7});
    EXPECT_FALSE(s.sim.waitLine("serial 1 start reading (a second entry for the port)").empty());
    s.ask({0xF0, 0x60, 0x31, 0x01, 0xF7});
    EXPECT_FALSE(s.sim.waitLine("serial 1 stop reading (one entry of several removed: still reading)").empty());
    device.send({'k'});
    EXPECT_EQ(withoutBootText(s.host.receiveFor(300)), (Bytes{0xF0, 0x60, 0x41, 0x6B, 0x00, 0xF7}));
    s.ask({0xF0, 0x60, 0x31, 0x01, 0xF7});
    device.send({'k'});
    EXPECT_EQ(withoutBootText(s.host.receiveFor(300)), Bytes{});
}

// Ports 1 and 2 wired to each other: what port 1 writes port 2 reads, and
// back; at another speed the bytes are lost.
TEST(BoardSimSerial, LoopedPortsHearEachOther) {
    Session s({"--serial-loop", "1:2"});
    EXPECT_FALSE(s.sim.waitLine("serial 1: looped to serial 2").empty());
    EXPECT_FALSE(s.sim.waitLine("serial 2: looped to serial 1").empty());
    EXPECT_FALSE(s.sim.waitLine("serial 3: pty /dev/").empty());
    s.ask(kOpen1At9600);
    s.ask({0xF0, 0x60, 0x12, 0x00, 0x4B, 0x00, 0xF7});
    s.ask({0xF0, 0x60, 0x32, 0x00, 0xF7});
    s.ask({0xF0, 0x60, 0x31, 0x00, 0xF7});
    s.host.send(withPrefix({0xF0, 0x60, 0x21}, pairs("ping")));
    std::string text;
    Bytes got = withoutBootText(s.host.receiveFor(400));
    EXPECT_TRUE(readReplies(got, 2, text)) << hexText(got);
    EXPECT_EQ(text, "ping");
    // Back, and bytes with the top bit set travel as pairs too.
    s.host.send(withPrefix({0xF0, 0x60, 0x22}, {0x7F, 0x01, 0x00, 0x00}));
    got = withoutBootText(s.host.receiveFor(300));
    text.clear();
    EXPECT_TRUE(readReplies(got, 1, text)) << hexText(got);
    EXPECT_EQ(text, std::string("\xFF\x00", 2));
    // Port 2 reopened at 19200 (19200 = 00 16 01): port 1's bytes are lost.
    s.ask({0xF0, 0x60, 0x12, 0x00, 0x16, 0x01, 0xF7});
    s.host.send(withPrefix({0xF0, 0x60, 0x21}, pairs("x")));
    EXPECT_FALSE(s.sim.waitLine("1 byte for serial 2 lost: sent at 9600 baud to a port at 19200").empty());
    EXPECT_EQ(withoutBootText(s.host.receiveFor(200)), Bytes{});
}

TEST(BoardSimSerial, PortZeroAndSoftwarePortsAreNotThere) {
    Session s;
    EXPECT_EQ(s.ask({0xF0, 0x60, 0x10, 0x00, 0x4B, 0x00, 0xF7}), Bytes{});
    EXPECT_FALSE(s.sim.waitLine("serial 0 ignored: port 0 carries the protocol").empty());
    EXPECT_EQ(s.ask({0xF0, 0x60, 0x18, 0x00, 0x4B, 0x00, 0xF7}), Bytes{});
    EXPECT_FALSE(s.sim.waitLine("serial 8 ignored: no software serial on this build").empty());
}
