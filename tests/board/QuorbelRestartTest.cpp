// A board that announces itself again on the same line has restarted: the
// client forgets the output values it had sent, so the next write of each
// reaches the restarted board. The first announcement after connecting,
// resetBoard() and a new connect keep them.

#include <gtest/gtest.h>

#include <vector>

#include "BoardRig.h"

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
