// The monitor's liveness, driven in-process on the three kinds of line (a
// pseudo-terminal, tcp:// to a board that listens, tcp-listen:// for a board
// that connects out), the test playing the board, with a manual clock: a
// board that stops talking is said silent, and back only when it answers; a
// server with nothing behind it is never a board.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackSocket.h"
#include "PtyPair.h"
#include <firmata-client/ofTime.h>
#include "testApp.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

const Bytes ANNOUNCEMENT = {0xF9, 0x02, 0x05};
const Bytes READING = {0xE0, 0x10, 0x00};
// The monitor's default configuration (pins 48, 8, 0; analog inputs 0..7).
const Bytes CONFIGURATION = {0xF4, 0x30, 0x01, 0xD6, 0x00, 0xF4, 0x08, 0x00, 0xD1, 0x01, 0xF4, 0x00, 0x04,
                             0xD0, 0x00, 0xC0, 0x02, 0xC1, 0x02, 0xC2, 0x02, 0xC3, 0x02, 0xC4, 0x02, 0xC5,
                             0x02, 0xC6, 0x02, 0xC7, 0x02};

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

enum class Line { serial, connect, listen };

// The board's end of the monitor's line, whichever kind it is.
class BoardEnd {
public:
    explicit BoardEnd(Line kind) : kind_(kind) {
        if (kind == Line::listen) listenPort_ = freeLoopbackPort();
    }

    std::string device() const {
        switch (kind_) {
        case Line::serial: return pty_.slavePath();
        case Line::connect: return "tcp://127.0.0.1:" + std::to_string(listener_.port());
        case Line::listen: return "tcp-listen://127.0.0.1:" + std::to_string(listenPort_);
        }
        return "";
    }
    bool network() const { return kind_ != Line::serial; }

    // A (new) network line: the monitor's connection taken, or this board
    // connected to the monitor. True at once for the pty.
    bool connect() {
        if (kind_ == Line::connect) socket_ = listener_.accept(5000);
        if (kind_ == Line::listen) socket_ = LoopbackSocket::connectTo(listenPort_);
        return kind_ == Line::serial || socket_.ok();
    }
    // Whether the monitor closed this line within timeoutMs.
    bool closedByMonitor(int timeoutMs) const { return socket_.closedByPeer(timeoutMs); }

    void send(const Bytes& bytes) const {
        if (kind_ == Line::serial) pty_.send(bytes);
        else socket_.send(bytes);
    }
    // What the monitor sent, up to n bytes, waiting up to timeoutMs.
    Bytes receive(size_t n, int timeoutMs) const {
        return kind_ == Line::serial ? pty_.receive(n, timeoutMs) : socket_.receive(n, timeoutMs);
    }

private:
    Line kind_;
    PtyPair pty_;
    LoopbackListener listener_;
    int listenPort_ = 0;
    LoopbackSocket socket_;
};

// Frames, `stepMs` of the manual clock apart, with standard output
// captured, until `done` (checked after each frame) or `frames` have run;
// a short real pause lets loopback bytes arrive. Answers the output.
template <typename Done>
std::string framesUntil(testApp& app, ofManualClock& clock, int frames, int stepMs, Done done) {
    testing::internal::CaptureStdout();
    for (int i = 0; i < frames; ++i) {
        clock.advanceMillis(uint64_t(stepMs));
        app.onUpdate();
        if (done()) break;
        std::this_thread::sleep_for(1ms);
    }
    return testing::internal::GetCapturedStdout();
}

std::string frames(testApp& app, ofManualClock& clock, int n, int stepMs) {
    return framesUntil(app, clock, n, stepMs, [] { return false; });
}

std::unique_ptr<testApp> startMonitor(const std::string& device) {
    auto app = std::unique_ptr<testApp>(new testApp());
    app->device = device;
    testing::internal::CaptureStdout();
    app->onSetup();
    testing::internal::GetCapturedStdout();
    return app;
}

class MonitorLiveness : public testing::TestWithParam<Line> {};

}  // namespace

// A board that stops sending while its inputs report is said silent once,
// within the client's silence time; on the network its connection is made
// anew meanwhile; it is back, and set up again, only when it answers.
TEST_P(MonitorLiveness, ABoardThatStopsIsSilentAndBackOnlyWhenItAnswers) {
    ofManualClock clock;
    BoardEnd board(GetParam());
    auto app = startMonitor(board.device());
    app->board.setUseSettleDelay(false);
    ASSERT_TRUE(board.connect());
    const std::string onDevice = "firmata-monitor: the board on " + board.device();

    // Configured, then talking.
    frames(*app, clock, 3, 16);
    ASSERT_TRUE(app->configured);
    ASSERT_EQ(board.receive(CONFIGURATION.size(), 5000), CONFIGURATION);
    board.send(ANNOUNCEMENT);
    board.send(READING);
    const std::string talking = framesUntil(*app, clock, 2000, 16, [&] { return app->board.readAnalog(0) == 16; });
    ASSERT_EQ(app->board.getLinkState(), ofLinkState::answering) << talking;
    EXPECT_EQ(count(talking, " is "), 0u) << talking;
    const uint64_t stoppedAt = ofGetElapsedTimeMillis();

    // It stops: silent within the silence time, said once.
    std::string said = framesUntil(*app, clock, 250, 20, [&] { return app->board.getLinkState() == ofLinkState::silent; });
    EXPECT_LE(ofGetElapsedTimeMillis() - stoppedAt, uint64_t(ofQuorbel::SILENCE_SECONDS * 1000) + 100);
    said += frames(*app, clock, 5, 20);
    const std::string silent = onDevice + " is silent; ";
    EXPECT_EQ(count(said, silent), 1u) << said;
    EXPECT_EQ(count(said, " is back"), 0u) << said;

    if (board.network()) {
        // A new connection at once, then every few seconds while nothing
        // answers: the old one is closed each time.
        for (int renewal = 0; renewal < 2; ++renewal) {
            SCOPED_TRACE("renewal " + std::to_string(renewal));
            EXPECT_TRUE(board.closedByMonitor(2000));
            ASSERT_TRUE(board.connect());
            if (renewal == 0) said += frames(*app, clock, 150, 20);  // 3 s
        }
    }
    said += frames(*app, clock, 10, 20);
    EXPECT_EQ(count(said, " is back"), 0u) << "a line that opens is not a board: " << said;
    EXPECT_EQ(count(said, silent), 1u) << said;

    board.receive(1 << 16, 100);  // what went to the line meanwhile
    board.send(ANNOUNCEMENT);
    said = framesUntil(*app, clock, 2000, 16, [&] { return app->board.getLinkState() == ofLinkState::answering; });
    said += frames(*app, clock, 2, 16);
    EXPECT_EQ(said, onDevice + " is back; configuring it again\n");
    // Set up again, the outputs forced, as after a replug.
    const Bytes again = board.receive(CONFIGURATION.size() + 6, 5000);
    ASSERT_EQ(again.size(), CONFIGURATION.size() + 6);
    EXPECT_EQ(Bytes(again.begin(), again.begin() + long(CONFIGURATION.size())), CONFIGURATION);
    EXPECT_EQ(Bytes(again.begin() + long(CONFIGURATION.size()), again.begin() + long(CONFIGURATION.size()) + 4),
              (Bytes{0x96, 0x00, 0x00, 0xE0}));
}

INSTANTIATE_TEST_SUITE_P(Lines, MonitorLiveness, testing::Values(Line::serial, Line::connect, Line::listen),
                         [](const testing::TestParamInfo<Line>& info) {
                             switch (info.param) {
                             case Line::serial: return std::string("Serial");
                             case Line::connect: return std::string("TcpConnect");
                             case Line::listen: return std::string("TcpListen");
                             }
                             return std::string();
                         });

// A server that takes the connection with nothing behind it: one that closes
// each connection at once, one that keeps it and says nothing. Neither is
// ever a board back, and the write errors of the lost line are said once.
TEST(MonitorLivenessServer, AServerWithNoBoardBehindItIsNeverBack) {
    for (const bool closes : {true, false}) {
        SCOPED_TRACE(closes ? "closes each connection" : "keeps the connection, silent");
        ofManualClock clock;
        LoopbackListener server;
        auto app = startMonitor("tcp://127.0.0.1:" + std::to_string(server.port()));
        std::vector<LoopbackSocket> taken;
        // A minute of frames, the settle delays included; the server takes
        // every connection the monitor makes.
        testing::internal::CaptureStdout();
        for (int i = 0; i < 3000; ++i) {
            clock.advanceMillis(20);
            for (LoopbackSocket s = server.accept(0); s.ok(); s = server.accept(0)) {
                if (!closes) taken.push_back(std::move(s));
            }
            app->onUpdate();
        }
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_EQ(count(said, " is back"), 0u) << said;
        EXPECT_LE(count(said, "OF_ERROR: ofSerial: Can't write to com port"), 2u) << said;
        EXPECT_LE(count(said, "OF_ERROR: ofSerial: trouble reading from port"), 1u) << said;
        EXPECT_LE(count(said, " is gone"), 1u) << said;
        EXPECT_EQ(count(said, " is silent"), 0u) << said;
        if (!closes) {
            // Never answered: said once as such; the connection made anew.
            EXPECT_EQ(count(said, "nothing answers on "), 1u) << said;
            EXPECT_GT(taken.size(), 3u);
        }
    }
}

// A board that announces itself a second time on the same line restarted
// and forgot its set-up: it is set up again at once, outputs forced.
TEST(MonitorLivenessRestart, ABoardThatAnnouncesItselfAgainIsSetUpAgain) {
    ofManualClock clock;
    BoardEnd board(Line::serial);
    auto app = startMonitor(board.device());
    app->board.setUseSettleDelay(false);
    const Bytes firmware = {0xF0, 0x79, 0x02, 0x05, 0x41, 0x00, 0xF7};
    board.send(firmware);
    std::string said = frames(*app, clock, 3, 16);
    ASSERT_TRUE(app->configured);
    EXPECT_EQ(said, "firmata-monitor: board identified: firmware A 2.5, protocol 0.0\n");
    ASSERT_EQ(board.receive(CONFIGURATION.size() + 6, 5000).size(), CONFIGURATION.size() + 6);

    board.send(firmware);
    said = framesUntil(*app, clock, 2000, 16, [&] { return !app->configured; });
    EXPECT_EQ(said, "firmata-monitor: the board on " + board.device() + " has restarted; configuring it again\n");
    frames(*app, clock, 1, 16);
    const Bytes again = board.receive(CONFIGURATION.size() + 4, 5000);
    ASSERT_EQ(again.size(), CONFIGURATION.size() + 4);
    EXPECT_EQ(Bytes(again.begin(), again.begin() + long(CONFIGURATION.size())), CONFIGURATION);
    EXPECT_EQ(Bytes(again.begin() + long(CONFIGURATION.size()), again.end()), (Bytes{0x96, 0x00, 0x00, 0xE0}));
}
