// The panel's link in-process, with a manual clock: on tcp:// to a board
// the test plays on the loopback interface, a board that goes away behind a
// network server with nothing behind it is gone once, however often the
// server takes the connection and drops it, and back once when it answers;
// a device that cannot be opened is said as every program says it.

#include <gtest/gtest.h>

#include <string>

#include <stdlib.h>
#include <unistd.h>
#include <vector>

#include "LoopbackSocket.h"
#include "PanelLink.h"
#include <firmata-client/ofQuorbel.h>
#include <firmata-client/ofTime.h>

namespace {

using Bytes = std::vector<uint8_t>;
const Bytes ANNOUNCEMENT = {0xF9, 0x02, 0x05, 0xF0, 0x79, 0x02, 0x05, 0x41, 0x00, 0xF7};

std::size_t count(const std::vector<std::string>& lines, const std::string& what) {
    std::size_t n = 0;
    for (const std::string& l : lines) n += l.find(what) != std::string::npos;
    return n;
}

struct LinkOnLoopback : testing::Test {
    ofManualClock clock;
    LoopbackListener server;
    ofQuorbel board;
    std::vector<std::string> said;
    PanelLink link{board, "tcp://127.0.0.1:" + std::to_string(server.port()), 57600,
                   [this](const std::string& line) { said.push_back(line); }};
    std::vector<PanelLink::Change> changes;

    // `frames` frames of 20 ms; `serve` gets every connection the link made.
    template <typename Serve>
    void frames(int n, Serve serve) {
        for (int i = 0; i < n; ++i) {
            clock.advanceMillis(20);
            for (LoopbackSocket s = server.accept(0); s.ok(); s = server.accept(0)) serve(s);
            changes.push_back(link.update(ofGetElapsedTimef(), true));
        }
    }
    std::size_t changed(PanelLink::Change c) const {
        std::size_t n = 0;
        for (PanelLink::Change x : changes) n += x == c;
        return n;
    }
};

TEST_F(LinkOnLoopback, GoneOncePerLossBehindAServerWithNoBoardAndBackOnceWhenItAnswers) {
    LoopbackSocket boardEnd;
    frames(50, [&](LoopbackSocket& s) {
        s.send(ANNOUNCEMENT);
        boardEnd = std::move(s);
    });
    ASSERT_TRUE(link.isOpen());
    ASSERT_EQ(board.getLinkState(), ofLinkState::answering);
    ASSERT_TRUE(link.identified());

    // The board goes; the server takes each new connection and drops it.
    boardEnd.close();
    int dropped = 0;
    frames(500, [&](LoopbackSocket& s) {
        ++dropped;
        s.close();
    });
    EXPECT_GE(dropped, 3) << "the link looks for the board once a second";
    EXPECT_GE(changed(PanelLink::Change::Lost), 2u);
    EXPECT_EQ(count(said, " is gone"), 1u) << testing::PrintToString(said);
    EXPECT_EQ(count(said, " is back"), 0u) << testing::PrintToString(said);

    // The board behind the server again: back, once.
    frames(200, [&](LoopbackSocket& s) {
        s.send(ANNOUNCEMENT);
        boardEnd = std::move(s);
    });
    EXPECT_TRUE(link.isOpen());
    EXPECT_EQ(count(said, " is back"), 1u) << testing::PrintToString(said);
    EXPECT_EQ(count(said, " is gone"), 1u) << testing::PrintToString(said);

    // Lost again after it answered: a new loss, said again.
    boardEnd.close();
    frames(100, [&](LoopbackSocket& s) { s.close(); });
    EXPECT_EQ(count(said, " is gone"), 2u) << testing::PrintToString(said);
}

// A missing device and a regular file are said in the words every program
// uses (OpenFailure.h), once, and looked for again quietly.
TEST(PanelLinkOpen, AMissingDeviceAndARegularFileAreSaidAsEveryProgramSaysThem) {
    char file[] = "/tmp/panel-link-test-XXXXXX";
    const int fd = mkstemp(file);
    ASSERT_GE(fd, 0);
    close(fd);
    const struct Case {
        std::string device, said;
    } cases[] = {
        {"/tmp/panel-link-test-missing", "cannot open /tmp/panel-link-test-missing: no such device"},
        {file, std::string(file) + " is not a serial port"},
    };
    for (const Case& c : cases) {
        ofManualClock clock;
        ofQuorbel board;
        std::vector<std::string> said;
        PanelLink link(board, c.device, 57600, [&](const std::string& line) { said.push_back(line); });
        EXPECT_EQ(link.update(0, true), PanelLink::Change::OpenFailed) << c.device;
        EXPECT_EQ(link.problem(), c.said);
        for (int i = 0; i < 150; ++i) {
            clock.advanceMillis(20);
            EXPECT_EQ(link.update(ofGetElapsedTimef(), true), PanelLink::Change::None) << c.device;
        }
        EXPECT_EQ(said, std::vector<std::string>{c.said + "; trying again once a second"});
        EXPECT_EQ(link.state(), PanelLink::State::Unopened);
    }
    unlink(file);
}

}  // namespace
