// ofSerial through a pseudo-terminal: line settings and their restoring,
// reads that never wait, bounded writes, name mapping and every log line.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "PtyPair.h"
#include "SlaveView.h"
#include <firmata-client/ofSerial.h>

using Bytes = std::vector<uint8_t>;

namespace {

std::string captured(const std::function<void()>& f) {
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

termios settingsOf(const std::string& path) {
    termios t{};
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    EXPECT_GE(fd, 0);
    tcgetattr(fd, &t);
    ::close(fd);
    return t;
}

void setSpeed(const std::string& path, speed_t speed) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    termios t{};
    tcgetattr(fd, &t);
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    t.c_cflag |= CSTOPB;
    tcsetattr(fd, TCSANOW, &t);
    ::close(fd);
}

}  // namespace

TEST(Serial, SetsRaw8N1AtTheBaudRateAndRestoresTheLineOnClose) {
    PtyPair pty;
    setSpeed(pty.slavePath(), B9600);
    {
        ofSerial serial;
        EXPECT_EQ(captured([&] { EXPECT_TRUE(serial.setup(pty.slavePath(), 57600)); }), "");
        EXPECT_TRUE(serial.isInitialized());
        const termios t = settingsOf(pty.slavePath());
        EXPECT_EQ(cfgetospeed(&t), speed_t(B57600));
        EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
        EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), tcflag_t(0));
        EXPECT_EQ(t.c_iflag & (IXON | ICRNL), tcflag_t(0));
        EXPECT_EQ(t.c_oflag & OPOST, tcflag_t(0));
    }  // the destructor closes
    const termios after = settingsOf(pty.slavePath());
    EXPECT_EQ(cfgetospeed(&after), speed_t(B9600));
    EXPECT_EQ(after.c_cflag & CSTOPB, tcflag_t(CSTOPB));
}

TEST(Serial, BytesTravelUnchangedBothWaysAndAnEmptyLineAnswersMinusOneSilently) {
    PtyPair pty;
    ofSerial serial;
    ASSERT_TRUE(serial.setup(pty.slavePath(), 57600));
    EXPECT_EQ(captured([&] { EXPECT_EQ(serial.readByte(), -1); }), "");

    Bytes all;
    for (int b = 0; b < 256; ++b) all.push_back(uint8_t(b));
    for (uint8_t b : all) EXPECT_TRUE(serial.writeByte(b));
    EXPECT_EQ(pty.receive(all.size(), 5000), all);

    // Once all of them are waiting on the line, each read takes the next.
    SlaveView view(pty.slavePath());
    pty.send(all);
    ASSERT_TRUE(view.waitFor(all.size(), 5000)) << "sent bytes did not arrive";
    Bytes got;
    for (size_t i = 0; i < all.size(); ++i) {
        const int b = serial.readByte();
        ASSERT_GE(b, 0) << "byte " << i;
        ASSERT_LE(b, 255);
        got.push_back(uint8_t(b));
    }
    EXPECT_EQ(got, all);
    EXPECT_EQ(serial.readByte(), -1);
}

TEST(Serial, ClosedPortLogsOnReadAndWriteAndCloseTwiceIsHarmless) {
    PtyPair pty;
    ofSerial serial;
    const std::string notInited = "OF_ERROR: ofSerial: serial not inited\n";
    EXPECT_EQ(captured([&] { EXPECT_EQ(serial.readByte(), -1); }), notInited);
    EXPECT_EQ(captured([&] { EXPECT_FALSE(serial.writeByte(0x42)); }), notInited);
    ASSERT_TRUE(serial.setup(pty.slavePath(), 57600));
    serial.close();
    serial.close();
    EXPECT_FALSE(serial.isInitialized());
    EXPECT_EQ(captured([&] { EXPECT_EQ(serial.readByte(), -1); }), notInited);
    EXPECT_TRUE(pty.received(0).empty());
}

TEST(Serial, OpenFailureAndRejectedSettingsAreLogged) {
    PtyPair pty;
    ofSerial serial;
    EXPECT_EQ(captured([&] { EXPECT_FALSE(serial.setup("/nonexistent/COM2", 57600)); }),
              "OF_ERROR: ofSerial: unable to open port\n");
    EXPECT_FALSE(serial.isInitialized());

    // A baud rate the system has no speed for: the open fails, and the line
    // keeps its settings.
    setSpeed(pty.slavePath(), B9600);
    for (int baud : {12345, 57601, -1}) {
        EXPECT_EQ(captured([&] { EXPECT_FALSE(serial.setup(pty.slavePath(), baud)); }),
                  "OF_ERROR: ofSerial: Can't build comm dcb; baud=" + std::to_string(baud) +
                      " parity=N data=8 stop=1: " + pty.slavePath() + ": Invalid argument\n");
        EXPECT_FALSE(serial.isInitialized());
        EXPECT_EQ(serial.openProblem(), ofSerialOpenProblem::speedRefused);
        EXPECT_EQ(captured([&] { EXPECT_FALSE(serial.writeByte(0x42)); }), "OF_ERROR: ofSerial: serial not inited\n");
        const termios t = settingsOf(pty.slavePath());
        EXPECT_EQ(cfgetospeed(&t), speed_t(B9600));
    }
    // Not refused for good: the same line opens at a speed it has.
    EXPECT_TRUE(serial.setup(pty.slavePath(), 57600));
    serial.close();

    // Not a terminal at all: no line settings, so no port.
    EXPECT_EQ(captured([&] { EXPECT_FALSE(serial.setup("/dev/null", 57600)); }),
              "OF_ERROR: ofSerial: Can't set comm state: /dev/null: Inappropriate ioctl for device\n");
    EXPECT_FALSE(serial.isInitialized());
    EXPECT_EQ(captured([&] { EXPECT_FALSE(serial.setup("/tmp", 57600)); }),
              "OF_ERROR: ofSerial: unable to open port: /tmp: Is a directory\n");
    EXPECT_TRUE(pty.received(0).empty());
}

// What setup() found, for a caller that explains it in its own words.
TEST(Serial, TellsWhatItFoundAtTheDevice) {
    PtyPair pty;
    char dir[] = "/tmp/serial-dir-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string file = std::string(dir) + "/file";
    { std::ofstream(file) << "text\n"; }
    const struct {
        std::string device;
        bool opens;
        ofSerialOpenProblem found;
    } cases[] = {
        {pty.slavePath(), true, ofSerialOpenProblem::none},
        {"/nonexistent/COM2", false, ofSerialOpenProblem::missing},
        {std::string(dir) + "/nothing", false, ofSerialOpenProblem::missing},
        {dir, false, ofSerialOpenProblem::notSerialPort},
        {file, false, ofSerialOpenProblem::notSerialPort},
        {"/dev/null", false, ofSerialOpenProblem::notSerialPort},
    };
    ofSerial serial;
    for (const auto& c : cases) {
        captured([&] { EXPECT_EQ(serial.setup(c.device, 57600), c.opens) << c.device; });
        EXPECT_EQ(serial.openProblem(), c.found) << c.device;
    }
    serial.close();
    std::remove(file.c_str());
    rmdir(dir);
}

// One program per device: a second handle on a terminal that one holds is
// refused, with one line, until the first lets go; other descriptors (which
// take no lock) are not affected.
TEST(Serial, ASecondHandleOnALockedTerminalIsRefusedUntilTheFirstCloses) {
    PtyPair pty;
    ofSerial first, second;
    ASSERT_TRUE(first.setup(pty.slavePath(), 57600));
    EXPECT_EQ(captured([&] { EXPECT_FALSE(second.setup(pty.slavePath(), 57600)); }),
              "OF_ERROR: ofSerial: unable to open port: " + pty.slavePath() + " is in use by another program\n");
    EXPECT_FALSE(second.isInitialized());
    EXPECT_EQ(second.openProblem(), ofSerialOpenProblem::inUse);
    SlaveView other(pty.slavePath());
    EXPECT_TRUE(other.valid());

    // The first still has the line, whole, and counts what it received.
    pty.send({0x42});
    ASSERT_TRUE(other.waitFor(1, 5000));
    EXPECT_EQ(first.readByte(), 0x42);
    EXPECT_EQ(first.bytesReceived(), 1u);

    first.close();
    EXPECT_TRUE(second.setup(pty.slavePath(), 57600));
    EXPECT_EQ(second.openProblem(), ofSerialOpenProblem::none);
}

TEST(Serial, ReadAfterHangUpIsLoggedAsTrouble) {
    PtyPair pty;
    ofSerial serial;
    ASSERT_TRUE(serial.setup(pty.slavePath(), 57600));
    pty.hangUp();
    EXPECT_EQ(captured([&] { EXPECT_EQ(serial.readByte(), -1); }),
              "OF_ERROR: ofSerial: trouble reading from port\n");
}

// A lost line's read and write errors are said once, across new opens, until
// the owner says the board was heard; bytes alone do not count.
TEST(Serial, ALostLineIsSaidOnceUntilTheBoardIsHeardAgain) {
    const std::string troubleReading = "OF_ERROR: ofSerial: trouble reading from port\n";
    const std::string cannotWrite = "OF_ERROR: ofSerial: Can't write to com port\n";
    const Bytes message = {0xF4, 0x0D, 0x01};
    ofSerial serial;
    {
        PtyPair pty;
        ASSERT_TRUE(serial.setup(pty.slavePath(), 57600));
        pty.send({0x41});  // a byte, not a board
        EXPECT_EQ(serial.readByte(), 0x41);
        pty.hangUp();
        EXPECT_EQ(captured([&] {
                      EXPECT_EQ(serial.readByte(), -1);
                      EXPECT_EQ(serial.writeBytes(message.data(), message.size()), 0u);
                  }),
                  troubleReading + cannotWrite);
        EXPECT_EQ(captured([&] {
                      EXPECT_EQ(serial.readByte(), -1);
                      EXPECT_EQ(serial.writeBytes(message.data(), message.size()), 0u);
                      EXPECT_FALSE(serial.writeByte(0x42));
                  }),
                  "");
        serial.close();
    }
    {
        // Opened again and lost again before the board was heard: the same loss.
        PtyPair pty;
        ASSERT_TRUE(serial.setup(pty.slavePath(), 57600));
        pty.hangUp();
        EXPECT_EQ(captured([&] { EXPECT_EQ(serial.readByte(), -1); }), "");
        serial.close();
    }
    {
        // Heard, then lost: a new loss, said again.
        PtyPair pty;
        ASSERT_TRUE(serial.setup(pty.slavePath(), 57600));
        serial.boardHeard();
        pty.hangUp();
        EXPECT_EQ(captured([&] { EXPECT_EQ(serial.readByte(), -1); }), troubleReading);
    }
}

// writeBytes() on a closed port drops every byte with its own line, as
// writeByte() does; on an open one the bytes arrive as they were given.
TEST(Serial, WriteBytesGoesOutInOrderAndOnAClosedPortLikeWriteByte) {
    const Bytes message = {0xF0, 0x71, 0x61, 0x00, 0xF7};
    ofSerial closed;
    const std::string notInited = "OF_ERROR: ofSerial: serial not inited\n";
    EXPECT_EQ(captured([&] { EXPECT_EQ(closed.writeBytes(message.data(), message.size()), 0u); }),
              notInited + notInited + notInited + notInited + notInited);

    PtyPair pty;
    ofSerial serial;
    ASSERT_TRUE(serial.setup(pty.slavePath(), 57600));
    EXPECT_EQ(captured([&] { EXPECT_EQ(serial.writeBytes(message.data(), message.size()), message.size()); }), "");
    EXPECT_EQ(pty.receive(message.size(), 5000), message);
}

TEST(Serial, NameWithoutSlashIsLookedUpUnderDev) {
    PtyPair pty;
    const std::string name = "serial-test-" + std::to_string(getpid());
    const std::string path = "/dev/" + name;
    if (symlink(pty.slavePath().c_str(), path.c_str()) != 0) GTEST_SKIP() << "cannot create " << path;
    struct Remove {
        std::string path;
        ~Remove() { unlink(path.c_str()); }
    } remove{path};
    ofSerial serial;
    ASSERT_TRUE(serial.setup(name, 57600));
    EXPECT_TRUE(serial.writeByte(0x5A));
    EXPECT_EQ(pty.receive(1, 5000), Bytes{0x5A});
}

TEST(Serial, FullLineQueuesWithoutWaitingRefusesOnlyAfterTheTimeOutAndDeliversInOrder) {
    using Clock = std::chrono::steady_clock;
    PtyPair pty;
    ofSerial serial;
    ASSERT_TRUE(serial.setup(pty.slavePath(), 57600));

    // Nobody reads the master: the driver fills, and the next byte is queued.
    Bytes accepted;
    while (serial.queuedBytes() == 0) {
        ASSERT_TRUE(serial.writeByte(uint8_t(accepted.size())));
        accepted.push_back(uint8_t(accepted.size()));
        ASSERT_LT(accepted.size(), size_t(16) << 20) << "the line never filled up";
    }

    // A short stall costs the writer nothing: a frame's worth of bytes is
    // taken at once, none refused.
    const auto start = Clock::now();
    std::string log = captured([&] {
        for (int i = 0; i < 40; ++i) {
            EXPECT_TRUE(serial.writeByte(uint8_t(0x80 + i)));
            accepted.push_back(uint8_t(0x80 + i));
        }
    });
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(ofSerial::WRITE_TIMEOUT_MS / 2));
    EXPECT_EQ(log, "");
    EXPECT_EQ(serial.queuedBytes(), 41u);

    // Still nothing moves after the time-out: a new byte is refused at
    // once, and the queue is kept.
    std::this_thread::sleep_for(std::chrono::milliseconds(ofSerial::WRITE_TIMEOUT_MS + 100));
    const auto refusing = Clock::now();
    EXPECT_EQ(captured([&] { EXPECT_FALSE(serial.writeByte(0x55)); }),
              "OF_ERROR: ofSerial: Can't write to com port\n");
    EXPECT_LT(Clock::now() - refusing, std::chrono::milliseconds(ofSerial::WRITE_TIMEOUT_MS / 2));
    EXPECT_EQ(serial.queuedBytes(), 41u);

    // The far end reads again: every accepted byte arrives once, in order.
    // While bytes are queued the driver's buffer is full, so there is always
    // a byte to wait for.
    Bytes got;
    while (got.size() < accepted.size()) {
        serial.flush();
        const Bytes first = pty.receive(1, 5000);
        if (first.empty()) break;
        const Bytes rest = pty.received(0);
        got.insert(got.end(), first.begin(), first.end());
        got.insert(got.end(), rest.begin(), rest.end());
    }
    EXPECT_EQ(serial.queuedBytes(), 0u);
    EXPECT_TRUE(got == accepted) << got.size() << " bytes arrived, " << accepted.size() << " accepted";

    // A line that moves again takes bytes straight away. The byte arrives
    // next: the refused one was never sent after the accepted ones either.
    EXPECT_TRUE(serial.writeByte(0xA5));
    EXPECT_EQ(serial.queuedBytes(), 0u);
    EXPECT_EQ(pty.receive(1, 5000), Bytes{0xA5});
}
