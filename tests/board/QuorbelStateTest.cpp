// The board client without a link: its initial picture of the board, the
// conversion helper, and readiness before any connect.

#include <gtest/gtest.h>

#include <firmata-client/ofQuorbel.h>

// Checks what an ofQuorbel reports straight after construction, with a new object in each test
// that needs one, so no state carries over; combine7bitBytes is static and needs none.
TEST(QuorbelState, FreshClientKnowsNoValues) {
    ofQuorbel board;
    for (int a = 0; a < TOTAL_ANALOG_PINS; ++a) {
        // -1 cannot be mistaken for a reading, since 0 is a valid one.
        EXPECT_EQ(board.readAnalog(a), -1) << a;
        EXPECT_EQ(board.getAnalogReporting(a), REPORT_OFF) << a;
        // The history pointer is dereferenced unchecked, so it must be non-null even with nothing
        // recorded.
        EXPECT_TRUE(board.getAnalogHistory(a)->empty()) << a;
    }
    for (int pin = 0; pin < TOTAL_PINS; ++pin) {
        // Pin 7 starts as MODE_ANALOG, pin 8 as MODE_OUTPUT.
        EXPECT_EQ(board.getPinMode(pin), pin < 8 ? MODE_ANALOG : MODE_OUTPUT) << pin;
        EXPECT_EQ(board.readDigital(pin), -1) << pin;
        EXPECT_EQ(board.readPwm(pin), -1) << pin;
        EXPECT_EQ(board.readServo(pin), -1) << pin;
        EXPECT_EQ(board.getPinReporting(pin), REPORT_OFF) << pin;
        EXPECT_TRUE(board.getDigitalHistory(pin)->empty()) << pin;
    }
    for (int port = 0; port < TOTAL_PORTS; ++port) EXPECT_EQ(board.getPortReporting(port), REPORT_OFF);
    EXPECT_EQ(board.getFirmwareName(), "Unknown");
    EXPECT_EQ(board.getProtocolMajor(), 0);
    EXPECT_EQ(board.getProtocolMinor(), 0);
    EXPECT_EQ(board.getFirmwareMajor(), 0);
    EXPECT_EQ(board.getFirmwareMinor(), 0);
    EXPECT_FALSE(board.isInitialized());
    EXPECT_TRUE(board.getSysExLog()->empty());
    EXPECT_TRUE(board.getStringLog()->empty());
    EXPECT_TRUE(board.getLastSysEx().empty());
    EXPECT_EQ(board.getLastString(), "");
}

TEST(QuorbelState, NotReadyBeforeConnectWhateverTheDelay) {
    ofQuorbel board;
    EXPECT_FALSE(board.isReady());
    // Dropping the delay must not by itself make an unconnected board ready.
    board.setUseSettleDelay(false);
    EXPECT_FALSE(board.isReady());
}

TEST(QuorbelState, Combine7bitBytesWorksOnTheFullBytes) {
    // 0x07 << 7 is 896, and the low 127 makes 1023.
    EXPECT_EQ(ofQuorbel::combine7bitBytes(0x7F, 0x07), 1023);
    EXPECT_EQ(ofQuorbel::combine7bitBytes(0x00, 0x01), 128);
    // An lsb of 0x80 or more overlaps the msb's lowest bit.
    EXPECT_EQ(ofQuorbel::combine7bitBytes(0x80, 0x01), 0x80);
    // 0x7F80 | 0xFF gives 0x7FFF; adding them would give 0x807F.
    EXPECT_EQ(ofQuorbel::combine7bitBytes(0xFF, 0xFF), 0x7FFF);
}
