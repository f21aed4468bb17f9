// Connecting the board client: the device listing and log lines, the settle
// delay, and what a closed link does to the pump and the commands.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "BoardRig.h"
#include <firmata-client/ofLog.h>
#include <firmata-client/ofSerial.h>
#include <firmata-client/ofTime.h>

namespace {

std::string listing() {
    ofSerial serial;
    testing::internal::CaptureStdout();
    serial.listDevices();
    return testing::internal::GetCapturedStdout();
}

const std::string notInited = "OF_ERROR: ofSerial: serial not inited\n";

}  // namespace

TEST(QuorbelConnect, FailedOpenPrintsTheListingFirstAndNeverBecomesReady) {
    const std::string devices = listing();
    ofQuorbel board;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(board.connect("/nonexistent/COM2", 57600));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), devices + "OF_ERROR: ofSerial: unable to open port\n");
    EXPECT_FALSE(board.isReady());
    board.setUseSettleDelay(false);
    EXPECT_FALSE(board.isReady());
}

TEST(QuorbelConnect, WithoutTheDelayReadyIsTheOpenResultAtOnce) {
    const std::string devices = listing();
    PtyPair pty;
    ofQuorbel board;
    testing::internal::CaptureStdout();
    const bool opened = board.connect(pty.slavePath(), 57600);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), devices);
    ASSERT_TRUE(opened);
    EXPECT_FALSE(board.isReady()) << "settle delay on by default";
    board.setUseSettleDelay(false);
    EXPECT_TRUE(board.isReady());
    EXPECT_TRUE(pty.received(0).empty()) << "connect sends nothing";
}

// The settle delay on the manual clock: readiness at given moments after
// connecting (and, where named, connecting again), in milliseconds.
struct SettleCase {
    const char* what;
    uint64_t connectAt;
    uint64_t reconnectAt;  // 0: no second connect
    std::vector<std::pair<uint64_t, bool>> readyAt;
};

TEST(QuorbelConnect, SettleDelayEndsStrictlyAfterTenSecondsFromTheLastConnect) {
    const std::vector<SettleCase> cases = {
        {"connect at 0", 0, 0, {{0, false}, {9999, false}, {10000, false}, {10001, true}, {60000, true}}},
        {"connect later", 2500, 0, {{12500, false}, {12501, true}}},
        {"a reconnect restarts the window", 0, 6000,
         {{10001, false}, {16000, false}, {16001, true}}},
    };
    PtyPair pty;
    for (const SettleCase& c : cases) {
        SCOPED_TRACE(c.what);
        ofManualClock clock;
        uint64_t now = 0;
        auto advanceTo = [&](uint64_t t) {
            clock.advanceMillis(t - now);
            now = t;
        };
        ofQuorbel board;
        testing::internal::CaptureStdout();
        advanceTo(c.connectAt);
        ASSERT_TRUE(board.connect(pty.slavePath(), 57600));
        for (const auto& [t, ready] : c.readyAt) {
            if (c.reconnectAt != 0 && now < c.reconnectAt && t >= c.reconnectAt) {
                advanceTo(c.reconnectAt);
                ASSERT_TRUE(board.connect(pty.slavePath(), 57600));
            }
            advanceTo(t);
            EXPECT_EQ(board.isReady(), ready) << "at " << t << " ms";
        }
        testing::internal::GetCapturedStdout();
    }
}

// The same on the real clock, once: connect() and isReady() read the
// platform's elapsed time, not only a clock that a test moves.
TEST(QuorbelConnect, SettleDelayPassesAfterMoreThanTenSecondsOfRealTime) {
    PtyPair pty;
    ofQuorbel board;
    const auto before = std::chrono::steady_clock::now();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(board.connect(pty.slavePath(), 57600));
    testing::internal::GetCapturedStdout();
    while (!board.isReady()) {
        ASSERT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(30));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The clock counts whole milliseconds: allow one of them.
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(9999));
}

TEST(QuorbelConnect, DisconnectKeepsReadinessAndCommandsHitTheClosedPortByteByByte) {
    BoardRig<> rig;
    ASSERT_TRUE(rig.ready());
    rig.board.disconnect();
    EXPECT_TRUE(rig.board.isReady());
    testing::internal::CaptureStdout();
    rig.board.setPinMode(48, MODE_OUTPUT);  // F4 30 01, then D6 00
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              notInited + notInited + notInited + notInited + notInited);
    EXPECT_EQ(rig.board.getPinMode(48), MODE_OUTPUT) << "tables change all the same";
    // The pump ends after its first failed read, which the port logs.
    testing::internal::CaptureStdout();
    rig.board.update();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), notInited);
}

TEST(QuorbelConnect, PumpAfterHangUpLogsTroubleOncePerCall) {
    BoardRig<> rig;
    ASSERT_TRUE(rig.ready());
    rig.board.update();  // a quiet line is not a lost one
    EXPECT_FALSE(rig.board.isLinkLost());
    rig.pty.hangUp();
    testing::internal::CaptureStdout();
    rig.board.update();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "OF_ERROR: ofSerial: trouble reading from port\n");
    EXPECT_TRUE(rig.board.isLinkLost());
    EXPECT_TRUE(rig.board.isReady()) << "readiness does not depend on the line";
}

TEST(QuorbelConnect, ReconnectClearsTheAnnouncementButKeepsEverythingElse) {
    BoardRig<> rig;
    ASSERT_TRUE(rig.ready());
    rig.feed({0xE3, 0x7F, 0x07, 0xF0, 0x79, 0x02, 0x03, 0x41, 0x00, 0xF7, 0xE1, 0x05});
    ASSERT_TRUE(rig.board.isInitialized());
    testing::internal::CaptureStdout();
    ASSERT_TRUE(rig.board.connect(rig.pty.slavePath(), 57600));
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(rig.board.isInitialized());
    EXPECT_EQ(rig.board.readAnalog(3), 1023);
    EXPECT_EQ(rig.board.getFirmwareName(), "A");
    // The parser kept its half message for analog pin 1.
    rig.feed({0x00});
    EXPECT_EQ(rig.board.readAnalog(1), 5);
}

// What is no serial device, or a speed the system has not, fails the
// connect: false, the reason from getLinkOpenProblem(), the port's line
// naming the path and the system's reason after the listing, and nothing
// reaches the line afterwards.
TEST(QuorbelConnect, NoSerialDeviceOrARefusedSpeedFailsTheConnect) {
    const std::string devices = listing();
    PtyPair pty;
    char file[] = "/tmp/quorbel-file-XXXXXX";
    const int fd = mkstemp(file);
    ASSERT_GE(fd, 0);
    close(fd);
    struct Removed {
        const char* path;
        ~Removed() { unlink(path); }
    } removed{file};
    const struct {
        std::string device;
        int baud;
        std::string line;
        ofSerialOpenProblem problem;
    } cases[] = {
        {file, 57600, std::string("ofSerial: Can't set comm state: ") + file + ": Inappropriate ioctl for device",
         ofSerialOpenProblem::notSerialPort},
        {pty.slavePath(), 57601,
         "ofSerial: Can't build comm dcb; baud=57601 parity=N data=8 stop=1: " + pty.slavePath() +
             ": Invalid argument",
         ofSerialOpenProblem::speedRefused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        ofQuorbel board;
        board.setUseSettleDelay(false);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(board.connect(c.device, c.baud));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), devices + "OF_ERROR: " + c.line + "\n");
        EXPECT_EQ(board.getLinkOpenProblem(), c.problem);
        EXPECT_FALSE(board.isReady());
        testing::internal::CaptureStdout();
        board.requestFirmware();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), notInited + notInited + notInited);
    }
    EXPECT_TRUE(pty.received(0).empty());
    struct stat info{};
    ASSERT_EQ(stat(file, &info), 0);
    EXPECT_EQ(info.st_size, 0) << "nothing written to the file";
}

// With a log sink, nothing of the client's reaches standard output: the
// device listing comes to the sink as notices, the port's errors as errors.
TEST(QuorbelConnect, ALogSinkTakesTheListingAndThePortsLines) {
    const std::string devices = listing();
    std::vector<std::pair<ofLogLevel, std::string>> lines;
    ofSetLogSink([&](ofLogLevel level, const std::string& message) { lines.emplace_back(level, message); });
    struct DefaultLogAfterwards {
        ~DefaultLogAfterwards() { ofSetLogSink(nullptr); }
    } restore;
    ofQuorbel board;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(board.connect("/nonexistent/COM2", 57600));
    board.update();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    std::string asPrinted;
    for (const auto& [level, message] : lines) {
        if (level == OF_LOG_NOTICE) asPrinted += message + "\n";
    }
    EXPECT_EQ(asPrinted, devices);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], std::make_pair(OF_LOG_ERROR, std::string("ofSerial: unable to open port")));
    EXPECT_EQ(lines.back(), std::make_pair(OF_LOG_ERROR, std::string("ofSerial: serial not inited")));
}

// With two boards, a sink of three arguments tells their lines apart: the
// client's and the port's lines name the device they are about.
TEST(QuorbelConnect, TwoClientsLinesAreToldApartByDevice) {
    BoardRig<> first, second;
    ASSERT_TRUE(first.ready() && second.ready());
    std::vector<std::pair<std::string, std::string>> lines;  // device, line
    ofSetLogSink([&](ofLogLevel, const std::string& line, const std::string& device) {
        lines.emplace_back(device, line);
    });
    struct DefaultLogAfterwards {
        ~DefaultLogAfterwards() { ofSetLogSink(nullptr); }
    } restore;
    first.board.i2cRead(0x80, 0, 1);
    second.pty.hangUp();
    second.board.update();
    using Line = std::pair<std::string, std::string>;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].first, first.pty.slavePath());
    EXPECT_EQ(lines[0].second.rfind("ofQuorbel: i2cRead: address 128", 0), 0u) << lines[0].second;
    EXPECT_EQ(lines[1], Line(second.pty.slavePath(), "ofSerial: trouble reading from port"));
}

// A sink that throws: the exception stays inside the library, whichever
// call logged.
TEST(QuorbelConnect, ASinkThatThrowsLetsNothingOutOfTheClient) {
    int said = 0;
    ofSetLogSink([&](ofLogLevel, const std::string&) {
        ++said;
        throw std::runtime_error("sink");
    });
    struct DefaultLogAfterwards {
        ~DefaultLogAfterwards() { ofSetLogSink(nullptr); }
    } restore;
    ofQuorbel board;
    EXPECT_NO_THROW(EXPECT_FALSE(board.connect("/nonexistent/COM2", 57600)));
    EXPECT_NO_THROW(EXPECT_FALSE(board.i2cRead(-1, 0, 1)));
    EXPECT_NO_THROW(EXPECT_FALSE(board.setPinMode(13, -1)));
    EXPECT_NO_THROW(board.update());
    EXPECT_GE(said, 5);
}
