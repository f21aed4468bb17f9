// The client's paced questions and confirmed writes, through a
// pseudo-terminal, the test answering as the board.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "BoardRig.h"
#include <firmata-client/ofLog.h>
#include <firmata-client/ofTime.h>

namespace {

Bytes pinReply(int pin) { return {0xF0, 0x6E, uint8_t(pin), 0x01, 0x00, 0xF7}; }

// The pins whose queries `bytes` carry, in order; -1 for anything else.
std::vector<int> pinsIn(const Bytes& bytes) {
    std::vector<int> pins;
    for (std::size_t i = 0; i < bytes.size(); i += 4)
        pins.push_back(i + 3 < bytes.size() && bytes[i] == 0xF0 && bytes[i + 1] == 0x6D ? bytes[i + 2] : -1);
    return pins;
}

std::vector<int> range(int from, int to) {
    std::vector<int> v;
    for (int i = from; i <= to; ++i) v.push_back(i);
    return v;
}

// Log lines taken for the test's duration; the default output again after.
class LogLines {
public:
    LogLines() {
        ofSetLogSink([this](ofLogLevel level, const std::string& m) {
            if (level >= OF_LOG_WARNING) lines.push_back(m);
        });
    }
    ~LogLines() { ofSetLogSink(nullptr); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;
    std::vector<std::string> lines;
};

TEST(QuorbelQuestions, ASurveyKeepsWithinTheReceiveBufferAndAsksAgainWhatCameBackGarbled) {
    BoardRig<> rig;
    ASSERT_TRUE(rig.ready());
    const Bytes first = rig.sent([](ofQuorbel& b) {
        for (int pin = 0; pin < 30; ++pin) EXPECT_TRUE(b.askPinState(pin));
    });
    EXPECT_EQ(pinsIn(first), range(0, 15));  // 64 bytes: the firmware's buffer
    EXPECT_EQ(rig.board.getQuestionsPending(), 30);

    Bytes answers;
    for (int pin = 0; pin < 4; ++pin) {
        const Bytes reply = pinReply(pin);
        answers.insert(answers.end(), reply.begin(), reply.end());
    }
    rig.send(answers);
    EXPECT_EQ(pinsIn(rig.sent([](ofQuorbel& b) { b.update(); })), range(16, 19));
    EXPECT_EQ(rig.board.getReportedPinMode(3), 1);

    // The query of pin 4 was cut on the way: its answer names no pin.
    rig.send({0xF0, 0x6E, 0xF0, 0xF7});
    EXPECT_EQ(pinsIn(rig.sent([](ofQuorbel& b) { b.update(); })), std::vector<int>{4});
    // Pin 6 answered before pin 5: the query of 5 was lost.
    rig.send(pinReply(6));
    EXPECT_EQ(pinsIn(rig.sent([](ofQuorbel& b) { b.update(); })), (std::vector<int>{5, 20}));
    EXPECT_EQ(rig.board.getQuestionsPending(), 30 - 4 - 1);
}

TEST(QuorbelQuestions, AnUnansweredQuestionIsAskedAgainThenGivenUpWithALine) {
    BoardRig<> rig;
    ASSERT_TRUE(rig.ready());
    LogLines log;
    int givenUp = 0;
    const ofEventListener listener = ofAddListener(rig.board.questionGivenUpEvent, [&](const ofQuestion& q) {
        ++givenUp;
        EXPECT_EQ(q.subject, 3);
    });
    rig.board.setAnswerTimeout(0.05);
    ASSERT_TRUE(rig.board.askPinState(3));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (rig.board.getQuestionsPending() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        rig.board.update();
    }
    EXPECT_EQ(pinsIn(rig.pty.received()), std::vector<int>(ofQuestionPacer::TRIES_MAX, 3));
    EXPECT_EQ(givenUp, 1);
    EXPECT_EQ(log.lines, std::vector<std::string>{
                             "ofQuorbel: no answer to the pin state query for pin 3 (F0 6D 03 F7) after 4 tries; given up"});
}

TEST(QuorbelQuestions, AConfirmationWaitsForTheAnswerBehindTheWrites) {
    BoardRig<> rig;
    ASSERT_TRUE(rig.ready());
    EXPECT_EQ(rig.board.getConfirmState(), ofConfirmState::idle);
    const Bytes out = rig.sent([](ofQuorbel& b) {
        b.setPinMode(13, MODE_OUTPUT);
        EXPECT_TRUE(b.startConfirm());
    });
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), 0xF9);  // behind the write
    rig.board.update();
    EXPECT_EQ(rig.board.getConfirmState(), ofConfirmState::waiting);
    rig.feed({0xF9, 0x02, 0x05});
    EXPECT_EQ(rig.board.getConfirmState(), ofConfirmState::confirmed);

    // The blocking call, answered by a board thread.
    std::thread board([&] {
        const Bytes asked = rig.pty.receive(1, 2000);
        if (asked == Bytes{0xF9}) rig.pty.send({0xF9, 0x02, 0x05});
    });
    EXPECT_TRUE(rig.board.confirm(2.0));
    board.join();
}

TEST(QuorbelQuestions, AConfirmationNobodyAnswersFailsAtItsTimeoutHavingAskedAgain) {
    BoardRig<> rig;
    ASSERT_TRUE(rig.ready());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(rig.board.confirm(0.8));
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(took, 0.75);  // the kit's clock counts in float seconds
    EXPECT_LT(took, 3.0);
    EXPECT_EQ(rig.board.getConfirmState(), ofConfirmState::failed);
    EXPECT_EQ(rig.pty.received(), (Bytes{0xF9, 0xF9}));  // asked again after 0.5 s

    rig.board.disconnect();
    EXPECT_FALSE(rig.board.startConfirm());
    EXPECT_FALSE(rig.board.askPinState(2));
}

const Bytes versionReport{0xF9, 0x02, 0x05};

// A confirmation never takes the answer to a version question asked before
// it: that answer comes first, and proves nothing of the bytes after it.
TEST(QuorbelQuestions, AConfirmationTakesNoAnswerToAnEarlierVersionQuestion) {
    ofManualClock clock;
    BoardRig<> rig;
    ASSERT_TRUE(rig.ready());
    rig.sent([](ofQuorbel& b) { b.requestProtocolVersion(); });
    clock.advanceMillis(100);
    rig.sent([](ofQuorbel& b) {
        b.setPinMode(13, MODE_OUTPUT);
        EXPECT_TRUE(b.startConfirm());
    });
    rig.feed(versionReport);
    EXPECT_EQ(rig.board.getConfirmState(), ofConfirmState::waiting);
    rig.feed(versionReport);
    EXPECT_EQ(rig.board.getConfirmState(), ofConfirmState::confirmed);
}

// The board reset as its port opened and heard nothing while it booted: the
// handshake's version questions of that time were lost. They hold back no
// confirmation: each completes at the first answer, without asking again.
TEST(QuorbelQuestions, VersionQuestionsLostWhileTheBoardBootedDelayNoConfirmation) {
    ofManualClock clock;
    BoardRig<> rig;
    ASSERT_TRUE(rig.ready());
    ASSERT_EQ(rig.sent([](ofQuorbel& b) { b.startHandshake(); }), (Bytes{0xF9, 0xF0, 0x79, 0xF7}));
    clock.advanceMillis(1000);
    ASSERT_EQ(rig.sent([](ofQuorbel& b) { b.update(); }), (Bytes{0xF9, 0xF0, 0x79, 0xF7}));
    clock.advanceMillis(200);
    // Booted: the board announces itself, unasked.
    rig.feed({0xF9, 0x02, 0x05, 0xF0, 0x79, 0x02, 0x05, 0x41, 0x00, 0xF7});
    ASSERT_TRUE(rig.board.isInitialized());
    for (int confirmation = 0; confirmation < 3; ++confirmation) {
        SCOPED_TRACE(confirmation);
        clock.advanceMillis(100);
        const Bytes out = rig.sent([&](ofQuorbel& b) {
            b.writeDigital(13, confirmation % 2);
            EXPECT_TRUE(b.startConfirm());
        });
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.back(), 0xF9);
        rig.board.update();
        EXPECT_EQ(rig.board.getConfirmState(), ofConfirmState::waiting);
        rig.feed(versionReport);
        EXPECT_EQ(rig.board.getConfirmState(), ofConfirmState::confirmed);
    }
    EXPECT_EQ(rig.sent([](ofQuorbel&) {}), Bytes{}) << "nothing asked again";
}

}  // namespace
