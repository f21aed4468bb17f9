// The client's liveness (link state, silence, handshake), its guard of the
// serial pins, and whole messages per write, through a pseudo-terminal.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "BoardRig.h"
#include <firmata-client/ofCaptureWriter.h>
#include <firmata-client/ofMemorySource.h>
#include <firmata-client/ofTime.h>

namespace {

const Bytes ANNOUNCEMENT = {0xF9, 0x02, 0x05};
const Bytes ANALOG_0 = {0xE0, 0x10, 0x00};
const Bytes ASK_BOTH = {0xF9, 0xF0, 0x79, 0xF7};
const Bytes ASK_VERSION = {0xF9};

// Every state change the client raises, in order.
class StateLog {
public:
    explicit StateLog(ofQuorbel& board)
        : board_(board),
          listening_(ofAddListener(board_.linkStateChangedEvent, [this](const ofLinkState& state) { onChange(state); })) {}
    StateLog(const StateLog&) = delete;
    StateLog& operator=(const StateLog&) = delete;

    // The states raised since the last call, by name, space-separated.
    std::string take() {
        std::string out;
        out.swap(said_);
        return out;
    }

private:
    void onChange(const ofLinkState& state) {
        // The event comes after the change.
        EXPECT_EQ(state, board_.getLinkState());
        if (!said_.empty()) said_ += " ";
        said_ += ofLinkStateName(state);
    }

    ofQuorbel& board_;
    std::string said_;
    ofEventListener listening_;  // last: removed before the rest goes
};

// Pumps with standard output captured (a lost line logs); answers it.
std::string updateSaying(ofQuorbel& board) {
    testing::internal::CaptureStdout();
    board.update();
    return testing::internal::GetCapturedStdout();
}

}  // namespace

// A line is not a board: opened until a complete message arrives; silent
// only while the board is expected to talk; lost when the line hangs up.
TEST(QuorbelLiveness, TheLinkStateFollowsWhatTheBoardSends) {
    ofManualClock clock;
    ofQuorbel closed;
    EXPECT_EQ(closed.getLinkState(), ofLinkState::closed);

    BoardRig<> rig;
    ASSERT_TRUE(rig.ready());
    StateLog log(rig.board);
    EXPECT_EQ(rig.board.getLinkState(), ofLinkState::opened);

    // Half a message and stray data bytes are not an answer.
    rig.feed({0x10, 0x20, 0xE0, 0x10});
    EXPECT_EQ(log.take(), "");
    rig.feed({0x00});
    EXPECT_EQ(log.take(), "answering");

    // Quiet without reporting: nothing is expected, nothing is said.
    clock.advanceMillis(60000);
    rig.board.update();
    EXPECT_EQ(log.take(), "");

    // With an analog input reporting, the quiet counts from the switch.
    rig.sent([](ofQuorbel& b) { b.setAnalogReporting(0, REPORT_ON); });
    clock.advanceMillis(uint64_t(ofQuorbel::SILENCE_SECONDS * 1000));
    rig.board.update();
    EXPECT_EQ(log.take(), "");
    clock.advanceMillis(100);
    rig.board.update();
    rig.board.update();
    EXPECT_EQ(log.take(), "silent");
    rig.feed(ANALOG_0);
    EXPECT_EQ(log.take(), "answering");
    EXPECT_EQ(rig.board.readAnalog(0), 16);

    // A shorter threshold, as a test or a program may set it.
    rig.board.setSilenceSeconds(0.5);
    rig.board.setSilenceSeconds(0.0);  // ignored
    EXPECT_DOUBLE_EQ(rig.board.getSilenceSeconds(), 0.5);
    clock.advanceMillis(600);
    rig.board.update();
    EXPECT_EQ(log.take(), "silent");

    // Bytes parsed from memory say nothing of the board on the link.
    ofMemorySource memory({0xE0, 0x11, 0x00});
    rig.board.update(memory);
    rig.board.update();
    EXPECT_EQ(log.take(), "");

    rig.pty.hangUp();
    EXPECT_EQ(updateSaying(rig.board), "OF_ERROR: ofSerial: trouble reading from port\n");
    EXPECT_EQ(log.take(), "lost");
    EXPECT_EQ(updateSaying(rig.board), "");
    rig.board.disconnect();
    EXPECT_EQ(log.take(), "closed");
}

TEST(QuorbelLiveness, AFailedConnectIsClosed) {
    ofQuorbel board;
    StateLog log(board);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(board.connect("/nonexistent/firmata-board", 57600));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(board.getLinkState(), ofLinkState::closed);
    EXPECT_EQ(log.take(), "");
    board.startHandshake();  // nothing to ask on a closed link
    EXPECT_EQ(board.getLinkState(), ofLinkState::closed);
}

// The handshake asks until the board answers, then asks for the version
// only when the board has been quiet for as long, and is silent when even
// that gets no answer.
TEST(QuorbelLiveness, TheHandshakeAsksOnceASecondUntilTheBoardAnswers) {
    ofManualClock clock;
    BoardRig<> rig;
    ASSERT_TRUE(rig.ready());
    StateLog log(rig.board);
    EXPECT_FALSE(rig.board.isHandshaking());

    EXPECT_EQ(rig.sent([](ofQuorbel& b) { b.startHandshake(); }), ASK_BOTH);
    EXPECT_TRUE(rig.board.isHandshaking());
    EXPECT_EQ(rig.sent([](ofQuorbel& b) { b.update(); }), Bytes{});
    clock.advanceMillis(999);
    EXPECT_EQ(rig.sent([](ofQuorbel& b) { b.update(); }), Bytes{});
    clock.advanceMillis(1);
    EXPECT_EQ(rig.sent([](ofQuorbel& b) { b.update(); }), ASK_BOTH);

    // The answer: no more questions while the board talks.
    rig.send(ANNOUNCEMENT);
    EXPECT_EQ(rig.sent([](ofQuorbel& b) { b.update(); }), Bytes{});
    EXPECT_EQ(log.take(), "answering");
    clock.advanceMillis(500);
    EXPECT_EQ(rig.sent([](ofQuorbel& b) { b.update(); }), Bytes{});
    // Quiet for a second: the version alone, once a second.
    clock.advanceMillis(500);
    EXPECT_EQ(rig.sent([](ofQuorbel& b) { b.update(); }), ASK_VERSION);
    EXPECT_EQ(rig.sent([](ofQuorbel& b) { b.update(); }), Bytes{});
    clock.advanceMillis(1000);
    EXPECT_EQ(rig.sent([](ofQuorbel& b) { b.update(); }), ASK_VERSION);
    EXPECT_EQ(log.take(), "");
    // No answer for the silence: silent, and asked both again.
    clock.advanceMillis(1100);
    EXPECT_EQ(rig.sent([](ofQuorbel& b) { b.update(); }), ASK_BOTH);
    EXPECT_EQ(log.take(), "silent");

    rig.board.stopHandshake();
    clock.advanceMillis(5000);
    EXPECT_EQ(rig.sent([](ofQuorbel& b) { b.update(); }), Bytes{});
}

// Once the capability reply is held, nothing goes to a pin that lists no
// mode, SERIAL alone, or that the board did not list; before it, every pin
// is written as ever.
TEST(QuorbelLiveness, NothingGoesToASerialPinOnceThePinTablesAreKnown) {
    BoardRig<> rig;
    ASSERT_TRUE(rig.ready());
    EXPECT_FALSE(rig.board.isPinOffLimits(0));
    EXPECT_EQ(rig.sent([](ofQuorbel& b) { b.setPinMode(0, MODE_SERVO); }), (Bytes{0xF4, 0x00, 0x04, 0xD0, 0x00}));

    // Pin 0 lists nothing, pin 1 SERIAL alone, pin 2 INPUT and OUTPUT, pin 3
    // OUTPUT and SERIAL.
    rig.feed({0xF0, 0x6C, 0x7F, 0x0A, 0x01, 0x7F, 0x00, 0x01, 0x01, 0x01, 0x7F, 0x01, 0x01, 0x0A, 0x01, 0x7F, 0xF7});
    ASSERT_EQ(rig.board.getCapabilityPinCount(), 4);
    const int modeBefore = rig.board.getPinMode(1);
    struct Case {
        int pin;
        bool offLimits;
    };
    for (const Case& c : {Case{0, true}, Case{1, true}, Case{2, false}, Case{3, false}, Case{4, true},
                          Case{119, true}, Case{-1, true}}) {
        SCOPED_TRACE("pin " + std::to_string(c.pin));
        EXPECT_EQ(rig.board.isPinOffLimits(c.pin), c.offLimits);
    }
    for (int pin : {0, 1, 4}) {
        SCOPED_TRACE("pin " + std::to_string(pin));
        const Bytes sent = rig.sent([pin](ofQuorbel& b) {
            b.setPinMode(pin, MODE_OUTPUT);
            b.setPinReporting(pin, REPORT_ON);
            b.writeDigital(pin, 1, true);
            b.writeAnalog(pin, 100, true);
            b.writeServo(pin, 90, true);
            b.attachServo(pin, 544, 2400);
            b.detachServo(pin);
        });
        EXPECT_EQ(sent, Bytes{});
    }
    EXPECT_EQ(rig.board.getPinMode(1), modeBefore);
    EXPECT_EQ(rig.board.getPinReporting(1), REPORT_OFF);
    // A pin state query changes nothing on the board: it still goes out.
    EXPECT_EQ(rig.sent([](ofQuorbel& b) { b.requestPinState(1); }), (Bytes{0xF0, 0x6D, 0x01, 0xF7}));
    EXPECT_EQ(rig.sent([](ofQuorbel& b) { b.setPinMode(2, MODE_OUTPUT); }), (Bytes{0xF4, 0x02, 0x01, 0xD0, 0x00}));
    EXPECT_EQ(rig.sent([](ofQuorbel& b) { b.writeDigital(2, 1); }), (Bytes{0x90, 0x04, 0x00}));
}

// Each command goes to the line with one write, a batch with one write for
// all its commands; the bytes are those the commands make one by one.
TEST(QuorbelLiveness, CommandsGoOutAsWholeMessagesAndBatchesAsOneWrite) {
    char path[] = "/tmp/quorbel-writes-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    struct Remove {
        const char* path;
        ~Remove() { std::remove(path); }
    } remove{path};

    const Bytes configuration = {0xF4, 0x30, 0x01, 0xD6, 0x00, 0xF4, 0x08, 0x00, 0xD1, 0x01, 0xF4, 0x00, 0x04,
                                 0xD0, 0x00, 0xC0, 0x02, 0xC1, 0x02, 0xC2, 0x02, 0xC3, 0x02, 0xC4, 0x02, 0xC5,
                                 0x02, 0xC6, 0x02, 0xC7, 0x02};
    PtyPair pty;
    {
        ofQuorbel board;
        auto capture = std::make_unique<ofCaptureWriter>();
        std::string error;
        ASSERT_TRUE(capture->open(path, error)) << error;
        board.setLinkCapture(std::move(capture));
        testing::internal::CaptureStdout();
        ASSERT_TRUE(board.connect(pty.slavePath(), 57600));
        testing::internal::GetCapturedStdout();
        board.writeString("abc");
        {
            ofQuorbel::OutputBatch batch(board);
            board.setPinMode(48, MODE_OUTPUT);
            board.setPinMode(8, MODE_INPUT);
            {
                ofQuorbel::OutputBatch inner(board);  // nested: the outer one writes
                board.setPinMode(0, MODE_SERVO);
            }
            for (int i = 0; i < 8; ++i) board.setAnalogReporting(i, 2);
        }
        Bytes expected = {0xF0, 0x71, 0x61, 0x00, 0x62, 0x00, 0x63, 0x00, 0xF7};
        expected.insert(expected.end(), configuration.begin(), configuration.end());
        EXPECT_EQ(pty.receive(expected.size(), 5000), expected);
    }
    std::ifstream in(path);
    std::vector<std::string> writes;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string time, kind;
        fields >> time >> kind;
        if (kind == "host") writes.push_back(line.substr(line.find("host") + 5));
    }
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0], "F0 71 61 00 62 00 63 00 F7");
    EXPECT_EQ(writes[1], "F4 30 01 D6 00 F4 08 00 D1 01 F4 00 04 D0 00 C0 02 C1 02 C2 02 C3 02 C4 02 C5 02 C6 02 C7 02");
}
