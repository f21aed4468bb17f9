// ofSerial on network names, through real sockets on the loopback
// interface: the same bytes both ways, connecting and listening, one board
// at a time, a peer that goes away, a connect that fails, the quiet look of
// reopen(), writes that a peer does not read, and bad names. Unknown hosts
// come from a resolver of the test's own: nothing asks the name server.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackSocket.h"
#include <firmata-client/ofQuorbel.h>
#include <firmata-client/ofSerial.h>

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

std::string captured(const std::function<void()>& f) {
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

std::string connectName(int port) { return "tcp://127.0.0.1:" + std::to_string(port); }
std::string listenName(int port) { return "tcp-listen://127.0.0.1:" + std::to_string(port); }

// Reads from the port until n bytes have come, the line is lost or
// timeoutMs has passed.
Bytes readBytes(ofSerial& serial, size_t n, int timeoutMs) {
    Bytes out;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (out.size() < n && !serial.hasReadFailed() && Clock::now() < deadline) {
        const int b = serial.readByte();
        if (b >= 0) out.push_back(uint8_t(b));
        else std::this_thread::sleep_for(1ms);
    }
    return out;
}

// Calls reopen() about as the monitor does, until it answers true or
// `looks` looks have been made.
bool reopenWithin(ofSerial& serial, const std::string& device, int looks) {
    for (int i = 0; i < looks; ++i) {
        if (serial.reopen(device, 57600)) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

Bytes everyByteValue() {
    Bytes all;
    for (int b = 0; b < 256; ++b) all.push_back(uint8_t(b));
    return all;
}

}  // namespace

TEST(NetworkSerial, ConnectsToAListeningBoardAndBytesTravelUnchangedBothWays) {
    LoopbackListener board;
    ofSerial serial;
    EXPECT_EQ(captured([&] { EXPECT_TRUE(serial.setup(connectName(board.port()), 57600)); }), "");
    EXPECT_TRUE(serial.isInitialized());
    LoopbackSocket line = board.accept(2000);
    ASSERT_TRUE(line.ok());

    const Bytes all = everyByteValue();
    std::string log = captured([&] {
        for (uint8_t b : all) EXPECT_TRUE(serial.writeByte(b));
    });
    EXPECT_EQ(log, "");
    EXPECT_EQ(line.receive(all.size(), 2000), all);

    line.send(all);
    log = captured([&] { EXPECT_EQ(readBytes(serial, all.size(), 2000), all); });
    EXPECT_EQ(log, "");
    EXPECT_EQ(captured([&] { EXPECT_EQ(serial.readByte(), -1); }), "");
    EXPECT_FALSE(serial.hasReadFailed());
}

// Bytes written before the board has connected wait for it and go out first.
TEST(NetworkSerial, ListensTakesOneBoardAndRefusesASecondNamingItsHostOnce) {
    const int port = freeLoopbackPort();
    ofSerial serial;
    ASSERT_EQ(captured([&] { EXPECT_TRUE(serial.setup(listenName(port), 57600)); }), "");
    std::string log = captured([&] {
        EXPECT_EQ(serial.readByte(), -1);
        EXPECT_TRUE(serial.writeByte(0xF9));
    });
    EXPECT_EQ(log, "");

    LoopbackSocket first = LoopbackSocket::connectTo(port);
    ASSERT_TRUE(first.ok());
    log = captured([&] { EXPECT_EQ(readBytes(serial, 1, 300), Bytes{}); });  // takes the board
    EXPECT_EQ(first.receive(1, 2000), Bytes{0xF9});

    LoopbackSocket second = LoopbackSocket::connectTo(port);
    ASSERT_TRUE(second.ok());  // the kernel accepts it; the port then refuses it
    const std::string refusedFrom = "127.0.0.1:" + std::to_string(second.localPort());
    log += captured([&] {
        for (int i = 0; i < 20; ++i) {
            serial.flush();
            std::this_thread::sleep_for(5ms);
        }
    });
    EXPECT_TRUE(second.closedByPeer(2000));
    EXPECT_EQ(log, "OF_WARNING: ofSerial: " + listenName(port) + ": refused a second board from " + refusedFrom +
                       "; one board at a time\n");

    // The refused board tries again, as boards do: refused again, not said
    // again.
    LoopbackSocket again = LoopbackSocket::connectTo(port);
    ASSERT_TRUE(again.ok());
    log = captured([&] {
        for (int i = 0; i < 20; ++i) {
            serial.flush();
            std::this_thread::sleep_for(5ms);
        }
    });
    EXPECT_TRUE(again.closedByPeer(2000));
    EXPECT_EQ(log, "");

    // The first board is still the line.
    first.send({0x90, 0x01, 0x00});
    EXPECT_EQ(captured([&] { EXPECT_EQ(readBytes(serial, 3, 2000), (Bytes{0x90, 0x01, 0x00})); }), "");
    EXPECT_TRUE(serial.writeByte(0x42));
    EXPECT_EQ(first.receive(1, 2000), Bytes{0x42});
}

// The peer's orderly close and its reset are both a lost line, said once by
// the read that found it, as a hung-up serial line.
TEST(NetworkSerial, APeerThatClosesOrResetsIsALostLine) {
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "close");
        LoopbackListener board;
        ofSerial serial;
        ASSERT_TRUE(serial.setup(connectName(board.port()), 57600));
        LoopbackSocket line = board.accept(2000);
        ASSERT_TRUE(line.ok());
        line.send({0x01, 0x02});
        if (reset) line.reset();
        else line.close();
        // What the board sent before it went is still read (a reset may
        // discard it), then the failed read is logged once.
        std::string log = captured([&] {
            const auto deadline = Clock::now() + 2s;
            while (!serial.hasReadFailed() && Clock::now() < deadline) {
                if (serial.readByte() < 0) std::this_thread::sleep_for(1ms);
            }
        });
        EXPECT_TRUE(serial.hasReadFailed());
        EXPECT_EQ(log, "OF_ERROR: ofSerial: trouble reading from port\n");
        serial.close();
        EXPECT_FALSE(serial.hasReadFailed());
        EXPECT_FALSE(serial.isInitialized());
    }
}

// Nothing listens: the open fails as for a device that is not there, said
// once, and a caller can wait for it as for a device plugged in later.
TEST(NetworkSerial, ARefusedConnectFailsLikeAMissingDevice) {
    const int port = freeLoopbackPort();
    ofSerial serial;
    const std::string log = captured([&] { EXPECT_FALSE(serial.setup(connectName(port), 57600)); });
    EXPECT_EQ(log, "OF_ERROR: ofSerial: unable to open port: " + connectName(port) + ": Connection refused\n");
    EXPECT_FALSE(serial.isInitialized());
    EXPECT_EQ(serial.openProblem(), ofSerialOpenProblem::missing);
}

// A board whose host does not answer the connect (here: a listener whose
// queue is full, so the system drops the connect's packets): the port is
// open meanwhile, reads answer nothing, and after the connect time-out it is
// a lost line, said once.
TEST(NetworkSerial, AConnectNotAnsweredInTimeIsALostLineSaidOnce) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in a = LoopbackSocket::loopback(0);
    socklen_t length = sizeof a;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length), 0);
    const int port = ntohs(a.sin_port);
    LoopbackSocket fills = LoopbackSocket::connectTo(port);  // never accepted
    ASSERT_TRUE(fills.ok());

    ofSerial serial;
    std::string log = captured([&] { EXPECT_TRUE(serial.setup(connectName(port), 57600)); });
    EXPECT_EQ(log, "");
    const auto start = Clock::now();
    log = captured([&] {
        while (!serial.hasReadFailed() && Clock::now() - start < 10s) {
            EXPECT_EQ(serial.readByte(), -1);
            std::this_thread::sleep_for(10ms);
        }
        for (int i = 0; i < 3; ++i) serial.readByte();
    });
    const double waited = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(listener);
    EXPECT_TRUE(serial.hasReadFailed());
    EXPECT_GE(waited, ofNetworkLink::CONNECT_TIMEOUT_MS / 1000.0);
    EXPECT_EQ(log, "OF_ERROR: ofSerial: unable to open port: " + connectName(port) + ": no answer within 3 s\n");
}

// Bad names fail as a device that cannot be opened does, each with one line
// that names the problem, and leave the port closed.
TEST(NetworkSerial, BadNamesFailWithOneLineThatNamesTheProblem) {
    LoopbackListener inUse;
    struct Case {
        std::string device;
        std::string problem;
    };
    const std::vector<Case> cases = {
        {"tcp://127.0.0.1", "no port (the name ends in :PORT, 1 to 65535)"},
        {"tcp://127.0.0.1:65536", "port 65536 is outside 1 to 65535"},
        {"tcp-listen://:0", "port 0 is outside 1 to 65535"},
        {"tcp://no-such-board.invalid:3030", "unknown host no-such-board.invalid"},
        {listenName(inUse.port()), "cannot listen on 127.0.0.1:" + std::to_string(inUse.port()) + ": Address already in use"},
    };
    ofSerial serial;
    int resolved = 0;
    serial.setResolver([&](const std::string& host, int port, bool passive, std::vector<ofSocketAddress>& out) {
        ++resolved;
        if (host != "127.0.0.1") return "unknown host " + host;
        return ofResolveWithSystem(host, port, passive, out);  // an address: no name server
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        const std::string log = captured([&] { EXPECT_FALSE(serial.setup(c.device, 57600)); });
        EXPECT_EQ(log, "OF_ERROR: ofSerial: unable to open port: " + c.device + ": " + c.problem + "\n");
        EXPECT_FALSE(serial.isInitialized());
        EXPECT_EQ(captured([&] { EXPECT_FALSE(serial.reopen(c.device, 57600)); }), "");
    }
    EXPECT_EQ(resolved, 4);  // the two names that parse, each by setup() and by reopen()
}

// The look of a caller waiting for its board: quiet while it is not there,
// true as soon as it is, for both directions; and again after a lost line.
TEST(NetworkSerial, ReopenLooksQuietlyUntilTheBoardIsThere) {
    const int port = freeLoopbackPort();
    {
        SCOPED_TRACE("tcp://");
        ofSerial serial;
        EXPECT_EQ(captured([&] { EXPECT_FALSE(reopenWithin(serial, connectName(port), 3)); }), "");
        EXPECT_FALSE(serial.isInitialized());
        LoopbackListener board(port);
        EXPECT_EQ(captured([&] { EXPECT_TRUE(reopenWithin(serial, connectName(port), 20)); }), "");
        EXPECT_TRUE(serial.isInitialized());
        LoopbackSocket line = board.accept(2000);
        ASSERT_TRUE(line.ok());
        line.send({0xF9, 0x02, 0x05});
        EXPECT_EQ(readBytes(serial, 3, 2000), (Bytes{0xF9, 0x02, 0x05}));
    }
    {
        SCOPED_TRACE("tcp-listen://");
        ofSerial serial;
        EXPECT_EQ(captured([&] { EXPECT_FALSE(reopenWithin(serial, listenName(port), 3)); }), "");
        EXPECT_FALSE(serial.isInitialized());
        // The look keeps listening between calls, so the board's connect is
        // taken by the kernel and found by the next look.
        LoopbackSocket line = LoopbackSocket::connectTo(port);
        ASSERT_TRUE(line.ok());
        EXPECT_EQ(captured([&] { EXPECT_TRUE(reopenWithin(serial, listenName(port), 20)); }), "");
        ASSERT_TRUE(serial.writeByte(0x7E));
        EXPECT_EQ(line.receive(1, 2000), Bytes{0x7E});

        // The board goes and comes back: the lost line, then the next
        // incoming connection.
        line.close();
        const std::string log = captured([&] { readBytes(serial, 1, 500); });
        EXPECT_TRUE(serial.hasReadFailed());
        EXPECT_EQ(log, "OF_ERROR: ofSerial: trouble reading from port\n");
        serial.close();
        EXPECT_EQ(captured([&] { EXPECT_FALSE(serial.reopen(listenName(port), 57600)); }), "");
        LoopbackSocket again = LoopbackSocket::connectTo(port);
        ASSERT_TRUE(again.ok());
        EXPECT_TRUE(reopenWithin(serial, listenName(port), 20));
        EXPECT_FALSE(serial.hasReadFailed());
        again.send({0x55});
        EXPECT_EQ(readBytes(serial, 1, 2000), Bytes{0x55});
    }
}

// A board that stops reading. The client's frames go on at their pace
// (nothing waits on the socket: bytes the system has no room for wait in the
// port's queue), and when the board reads again it gets every byte the port
// accepted, once, in order. The board's receive buffer is made small and
// each frame writes far more than the monitor does, so the system's buffers
// fill and the queue is reached within seconds; the pause ends while the
// queue still has room, well inside the write time-out.
TEST(NetworkSerial, APeerThatStopsReadingLosesNothingAndFramesKeepTheirPace) {
    LoopbackListener listener(0, 4096);
    ofSerial serial;
    ASSERT_TRUE(serial.setup(connectName(listener.port()), 57600));
    LoopbackSocket line = listener.accept(2000);
    ASSERT_TRUE(line.ok());

    constexpr int BYTES_PER_FRAME = 2048;     // at most half the port's queue
    constexpr int MAX_FRAMES = 300;           // bounds the test to about 5 s
    constexpr int FRAMES_AFTER_QUEUEING = 1;  // the frame that began the queue
    size_t accepted = 0;
    int queuedFrames = 0;
    size_t mostQueued = 0;
    Clock::duration longest{};
    testing::internal::CaptureStdout();
    for (int frame = 0; frame < MAX_FRAMES && queuedFrames < FRAMES_AFTER_QUEUEING; ++frame) {
        const auto start = Clock::now();
        for (int i = 0; i < BYTES_PER_FRAME; ++i) {
            ASSERT_TRUE(serial.writeByte(uint8_t(accepted % 251)));
            ++accepted;
        }
        serial.readByte();  // the pump's read, which also finds nothing
        serial.flush();
        longest = std::max(longest, Clock::now() - start);
        mostQueued = std::max(mostQueued, serial.queuedBytes());
        if (serial.queuedBytes() > 0) ++queuedFrames;
        std::this_thread::sleep_for(16ms);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_EQ(queuedFrames, FRAMES_AFTER_QUEUEING) << "the system's buffers took " << accepted << " bytes";
    EXPECT_GT(mostQueued, 0u);
    const double longestMs = std::chrono::duration<double, std::milli>(longest).count();
    EXPECT_LT(longestMs, 100.0) << "a frame waited on the line";

    // The board reads again; the port's flushes (the pump's, every frame)
    // hand the queue on as room comes.
    Bytes got;
    const auto deadline = Clock::now() + 10s;
    while (got.size() < accepted && Clock::now() < deadline) {
        const Bytes part = line.receive(accepted - got.size(), 20);
        got.insert(got.end(), part.begin(), part.end());
        serial.flush();
    }
    ASSERT_EQ(got.size(), accepted);
    for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], uint8_t(i % 251)) << "byte " << i;
    EXPECT_EQ(serial.queuedBytes(), 0u);
    std::printf("the line stood still after %zu bytes; at most %zu queued\n", accepted - mostQueued, mostQueued);
}

namespace {
// A connection from [::1] to [::1]:port; an invalid socket when refused.
LoopbackSocket connectFromIpv6Loopback(int port) {
    const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_loopback;
    a.sin6_port = htons(uint16_t(port));
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        if (fd >= 0) ::close(fd);
        return LoopbackSocket();
    }
    return LoopbackSocket(fd);
}
}  // namespace

// Without an address the port listens on every interface, IPv4 and IPv6
// alike, and names each peer in its own family's form; and two ports talk
// to each other over IPv6 by bracketed addresses.
TEST(NetworkSerial, WithoutAnAddressItListensOnEveryInterfaceOfBothFamilies) {
    const int port = freeLoopbackPort();
    const std::string name = "tcp-listen://:" + std::to_string(port);
    ofSerial serial;
    ASSERT_TRUE(serial.setup(name, 57600));
    LoopbackSocket four = LoopbackSocket::connectTo(port);
    ASSERT_TRUE(four.ok());
    EXPECT_EQ(captured([&] { readBytes(serial, 1, 200); }), "");  // takes the IPv4 board
    LoopbackSocket six = connectFromIpv6Loopback(port);
    ASSERT_TRUE(six.ok());
    sockaddr_in6 local{};
    socklen_t length = sizeof local;
    getsockname(six.fd(), reinterpret_cast<sockaddr*>(&local), &length);
    const std::string log = captured([&] {
        for (int i = 0; i < 20; ++i) {
            serial.flush();
            std::this_thread::sleep_for(5ms);
        }
    });
    EXPECT_EQ(log, "OF_WARNING: ofSerial: " + name + ": refused a second board from [::1]:" +
                       std::to_string(ntohs(local.sin6_port)) + "; one board at a time\n");
    ASSERT_TRUE(serial.writeByte(0x11));
    EXPECT_EQ(four.receive(1, 2000), Bytes{0x11});

    const int sixPort = freeLoopbackPort();
    ofSerial host, board;
    ASSERT_TRUE(host.setup("tcp-listen://[::1]:" + std::to_string(sixPort), 57600));
    ASSERT_TRUE(board.setup("tcp://[::1]:" + std::to_string(sixPort), 57600));
    ASSERT_TRUE(board.writeByte(0xF9));
    EXPECT_EQ(readBytes(host, 1, 2000), Bytes{0xF9});
    ASSERT_TRUE(host.writeByte(0x05));
    EXPECT_EQ(readBytes(board, 1, 2000), Bytes{0x05});
}
