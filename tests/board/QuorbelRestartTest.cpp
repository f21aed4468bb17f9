// A board that announces itself again on the same line has restarted: the
// client forgets the output values it had sent, so the next write of each
// reaches the restarted board. The first announcement after connecting,
// resetBoard() and a new connect keep them. Answers to the client's own
// questions are no restart; a restart leaves nothing reporting.

#include <gtest/gtest.h>

#include <vector>

#include "BoardRig.h"
#include <firmata-client/ofTime.h>

namespace {

const Bytes announcement{0xF0, 0x79, 0x02, 0x05, 0x41, 0x00, 0xF7};

void setUp(ofQuorbel& b) {
    b.setPinMode(12, MODE_OUTPUT);
    b.setPinMode(13, MODE_OUTPUT);
    b.setPinMode(9, MODE_SERVO);
    b.setPinMode(10, MODE_PWM);
    b.writeDigital(12, 1);
    b.writeDigital(13, 1);
    b.writeServo(9, 90);
    b.writeAnalog(10, 200);
}

void writeAgain(ofQuorbel& b) {
    b.writeDigital(13, 1);
    b.writeServo(9, 90);
    b.writeAnalog(10, 200);
}

}  // namespace

TEST(QuorbelRestart, ASecondAnnouncementForgetsTheValuesSentBeforeIt) {
    BoardRig<> rig;
    ASSERT_TRUE(rig.ready());
    rig.feed(announcement);  // the board starting as the line opened
    rig.sent(setUp);
    EXPECT_EQ(rig.sent(writeAgain), Bytes{}) << "unchanged values are not sent";

    struct Seen {
        const ofQuorbel* board;
        int digital = 0, servo = 0, pwm = 0;
        void on() {
            digital = board->readDigital(13);
            servo = board->readServo(9);
            pwm = board->readPwm(10);
        }
    } seen{&rig.board};
    {
        const ofEventListener listening = ofAddListener(rig.board.initializedEvent, [&seen](const int&) { seen.on(); });
        rig.feed(announcement);
    }
    EXPECT_EQ(seen.digital, -1) << "forgotten before the events";
    EXPECT_EQ(seen.servo, -1);
    EXPECT_EQ(seen.pwm, -1);

    // The port message carries pin 13 alone: pin 12 is low on the
    // restarted board too.
    EXPECT_EQ(rig.sent(writeAgain),
              (Bytes{0x91, 0x20, 0x00, 0xF0, 0x02, 0x09, 0x5A, 0x00, 0xF7, 0xEA, 0x48, 0x01}));
    EXPECT_EQ(rig.board.getPinMode(13), MODE_OUTPUT) << "modes are kept";
    EXPECT_EQ(rig.board.getPinMode(9), MODE_SERVO);
    EXPECT_EQ(rig.sent(writeAgain), Bytes{});
}

TEST(QuorbelRestart, TheFirstAnnouncementAfterAConnectKeepsTheValues) {
    BoardRig<> rig;
    ASSERT_TRUE(rig.ready());
    rig.sent(setUp);
    rig.feed(announcement);
    EXPECT_EQ(rig.sent(writeAgain), Bytes{});
    testing::internal::CaptureStdout();
    ASSERT_TRUE(rig.board.connect(rig.pty.slavePath(), 57600));
    testing::internal::GetCapturedStdout();
    rig.feed(announcement);
    EXPECT_EQ(rig.sent(writeAgain), Bytes{}) << "first announcement since the new connect";
    EXPECT_EQ(rig.sent([](ofQuorbel& b) {
                  b.resetBoard();
                  writeAgain(b);
              }),
              Bytes{0xFF});
}

namespace {

const Bytes versionReport{0xF9, 0x02, 0x05};

// How often the client raised its announcement events.
struct Announcements {
    explicit Announcements(ofQuorbel& b)
        : firmware(ofAddListener(b.firmwareReceivedEvent, [this](const int&) { ++firmwareReports; })),
          initialized(ofAddListener(b.initializedEvent, [this](const int&) { ++initializedEvents; })),
          restarted(ofAddListener(b.boardRestartedEvent, [this](const int& major) {
              ++restartedEvents;
              EXPECT_EQ(major, 2);
          })) {}
    int firmwareReports = 0, initializedEvents = 0, restartedEvents = 0;
    ofEventListener firmware, initialized, restarted;
};

// The board's answers to every question in `asked`, in order.
Bytes answersTo(const Bytes& asked) {
    Bytes out;
    for (std::size_t i = 0; i < asked.size(); ++i) {
        if (asked[i] == 0xF9) out.insert(out.end(), versionReport.begin(), versionReport.end());
        if (asked[i] == 0xF0 && i + 1 < asked.size() && asked[i + 1] == 0x79)
            out.insert(out.end(), announcement.begin(), announcement.end());
    }
    return out;
}

}  // namespace

// The firmware report that answers this client's own question (the
// handshake's, requestFirmware()) is an answer: nothing is forgotten and
// initializedEvent comes only for the first. One that nobody asked for is a
// restart.
TEST(QuorbelRestart, AnAnswerToTheClientsOwnQuestionIsNoRestart) {
    BoardRig<> rig;
    ASSERT_TRUE(rig.ready());
    Announcements seen(rig.board);
    const Bytes asked = rig.sent([](ofQuorbel& b) { b.startHandshake(); });
    ASSERT_EQ(asked, (Bytes{0xF9, 0xF0, 0x79, 0xF7}));
    rig.sent(setUp);  // right after the start
    rig.feed(answersTo(asked));
    EXPECT_EQ(seen.initializedEvents, 1) << "the board's first announcement on the line";

    rig.sent([](ofQuorbel& b) { b.requestFirmware(); });
    rig.feed(announcement);
    EXPECT_EQ(seen.firmwareReports, 2);
    EXPECT_EQ(seen.initializedEvents, 1);
    EXPECT_EQ(seen.restartedEvents, 0);
    EXPECT_EQ(rig.board.readDigital(13), 1) << "still known";
    EXPECT_EQ(rig.sent(writeAgain), Bytes{});

    rig.feed(announcement);  // unasked
    EXPECT_EQ(seen.initializedEvents, 2);
    EXPECT_EQ(seen.restartedEvents, 1);
    EXPECT_EQ(rig.board.readDigital(13), -1);
}

// Answers come in the order asked: a version report that comes where the
// answer to a firmware question should have shows that question lost, and
// the announcement after it is a restart again.
TEST(QuorbelRestart, AFirmwareQuestionWhoseAnswerWasLostAnswersNothingLater) {
    BoardRig<> rig;
    ASSERT_TRUE(rig.ready());
    rig.feed(announcement);
    Announcements seen(rig.board);
    rig.sent([](ofQuorbel& b) {
        b.requestFirmware();
        b.requestProtocolVersion();
    });
    rig.feed(versionReport);  // the firmware report never came
    rig.feed(announcement);
    EXPECT_EQ(seen.restartedEvents, 1);
}

// A board frozen for 8 s while the handshake kept asking, that answers
// every question when it thaws: answers, all of them. No initializedEvent
// (it had announced itself), no restart, nothing forgotten.
TEST(QuorbelRestart, ABoardThatThawsAnswersThePiledUpQuestionsWithoutABurstOfAnnouncements) {
    ofManualClock clock;
    BoardRig<> rig;
    ASSERT_TRUE(rig.ready());
    rig.sent([](ofQuorbel& b) { b.startHandshake(); });
    rig.feed(versionReport);
    rig.feed(announcement);
    rig.sent(setUp);
    Announcements seen(rig.board);

    Bytes asked;
    for (int second = 0; second < 8; ++second) {
        clock.advanceMillis(1000);
        const Bytes now = rig.sent([](ofQuorbel& b) { b.update(); });
        asked.insert(asked.end(), now.begin(), now.end());
    }
    EXPECT_EQ(rig.board.getLinkState(), ofLinkState::silent);
    const Bytes answers = answersTo(asked);
    ASSERT_GT(answers.size(), 5 * announcement.size()) << "questions piled up";
    rig.feed(answers);
    EXPECT_EQ(rig.board.getLinkState(), ofLinkState::answering);
    EXPECT_GE(seen.firmwareReports, 5);
    EXPECT_EQ(seen.initializedEvents, 0);
    EXPECT_EQ(seen.restartedEvents, 0);
    EXPECT_EQ(rig.sent(writeAgain), Bytes{}) << "nothing forgotten";
}

// A board that restarted reports nothing until told: the reporting tables
// say so, boardRestartedEvent is raised once (after the tables changed), and
// a board that talks only when told is not called silent.
TEST(QuorbelRestart, ARestartSwitchesTheReportingTablesOffAndIsRaisedOnce) {
    ofManualClock clock;
    BoardRig<> rig;
    ASSERT_TRUE(rig.ready());
    rig.feed(announcement);
    rig.sent([](ofQuorbel& b) {
        b.setAnalogReporting(0, REPORT_ON);
        b.setAnalogReporting(5, 2);
        b.setPinMode(8, MODE_INPUT);
        b.setPortReporting(3, REPORT_ON);
    });
    struct {
        int raised = 0, analog = -1, pin = -1;
    } atEvent;
    const ofEventListener restarted = ofAddListener(rig.board.boardRestartedEvent, [&](const int&) {
        ++atEvent.raised;
        atEvent.analog = rig.board.getAnalogReporting(0);
        atEvent.pin = rig.board.getPinReporting(8);
    });
    rig.feed(announcement);
    EXPECT_EQ(atEvent.raised, 1);
    EXPECT_EQ(atEvent.analog, REPORT_OFF);
    EXPECT_EQ(atEvent.pin, REPORT_OFF);
    for (int a : {0, 5}) EXPECT_EQ(rig.board.getAnalogReporting(a), REPORT_OFF) << a;
    for (int port : {1, 3}) EXPECT_EQ(rig.board.getPortReporting(port), REPORT_OFF) << port;
    EXPECT_EQ(rig.board.getPinMode(8), MODE_INPUT) << "modes are kept";

    clock.advanceMillis(5000);
    rig.board.update();
    EXPECT_EQ(rig.board.getLinkState(), ofLinkState::answering) << "not expected to talk";
    EXPECT_EQ(atEvent.raised, 1);
}

// A board that has just booted announces itself while the handshake's first
// questions are on their way: its announcement arrives first, with the very
// bytes of their answer, and takes them; the answer follows with no question
// open. A board cannot restart and announce itself again that soon (it
// reboots first), so that answer is no restart; a second announcement later
// than that is one.
TEST(QuorbelRestart, TheAnswerThatTheFirstAnnouncementCrossedIsNoRestart) {
    const struct {
        int afterMs;
        bool restart;
    } cases[] = {{0, false}, {300, false}, {1500, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.afterMs);
        ofManualClock clock;
        BoardRig<> rig;
        ASSERT_TRUE(rig.ready());
        Announcements seen(rig.board);
        const Bytes asked = rig.sent([](ofQuorbel& b) { b.startHandshake(); });
        ASSERT_EQ(asked, (Bytes{0xF9, 0xF0, 0x79, 0xF7}));
        rig.sent(setUp);
        rig.feed(answersTo(asked));  // the board's own announcement
        clock.advanceMillis(std::uint64_t(c.afterMs));
        rig.feed(answersTo(asked));  // the answer to the handshake, or a restart
        EXPECT_EQ(seen.firmwareReports, 2);
        EXPECT_EQ(seen.initializedEvents, c.restart ? 2 : 1);
        EXPECT_EQ(seen.restartedEvents, c.restart ? 1 : 0);
        EXPECT_EQ(rig.board.readDigital(13), c.restart ? -1 : 1);

        // Only the one answer: the next unasked report is a restart.
        if (!c.restart) {
            rig.feed(announcement);
            EXPECT_EQ(seen.restartedEvents, 1);
        }
    }
}
