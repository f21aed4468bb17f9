// Indices outside the client's tables, from a caller: a command sends
// nothing and changes nothing, a getter answers -1 or a null pointer. (Under
// the sanitizers any access outside a table fails these tests too.)

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "BoardRig.h"

namespace {

// Everything the getters answer for the valid indices.
std::vector<long long> picture(const ofQuorbel& b) {
    std::vector<long long> all;
    for (int pin = 0; pin < TOTAL_PINS; ++pin) {
        for (int v : {b.readDigital(pin), b.readPwm(pin), b.readServo(pin), b.getPinMode(pin),
                      b.getPinReporting(pin)})
            all.push_back(v);
        all.push_back(long(b.getDigitalHistory(pin)->size()));
    }
    for (int port = 0; port < TOTAL_PORTS; ++port) all.push_back(b.getPortReporting(port));
    for (int a = 0; a < TOTAL_ANALOG_PINS; ++a) {
        all.push_back(b.readAnalog(a));
        all.push_back(b.getAnalogReporting(a));
    }
    return all;
}

// Just outside each end of a table of `size` entries, and far outside.
std::vector<int> outside(int size) { return {-1, size, size + 1, -128, 255, 256, 1000, INT_MIN, INT_MAX}; }

struct IndexedCommand {
    const char* name;
    int tableSize;
    std::function<void(ofQuorbel&, int)> call;
};

const std::vector<IndexedCommand>& commands() {
    static const std::vector<IndexedCommand> all = {
        {"setPinMode INPUT", TOTAL_PINS, [](ofQuorbel& b, int i) { b.setPinMode(i, MODE_INPUT); }},
        {"setPinMode OUTPUT", TOTAL_PINS, [](ofQuorbel& b, int i) { b.setPinMode(i, MODE_OUTPUT); }},
        {"setPinMode PULLUP", TOTAL_PINS, [](ofQuorbel& b, int i) { b.setPinMode(i, MODE_PULLUP); }},
        {"setPinReporting ON", TOTAL_PINS, [](ofQuorbel& b, int i) { b.setPinReporting(i, REPORT_ON); }},
        {"setPinReporting OFF", TOTAL_PINS, [](ofQuorbel& b, int i) { b.setPinReporting(i, REPORT_OFF); }},
        {"setPortReporting", TOTAL_PORTS, [](ofQuorbel& b, int i) { b.setPortReporting(i, REPORT_ON); }},
        {"setAnalogReporting", TOTAL_ANALOG_PINS, [](ofQuorbel& b, int i) { b.setAnalogReporting(i, REPORT_ON); }},
        {"writeDigital", TOTAL_PINS, [](ofQuorbel& b, int i) { b.writeDigital(i, 1, true); }},
        {"writeAnalog", TOTAL_PINS, [](ofQuorbel& b, int i) { b.writeAnalog(i, 100, true); }},
        {"writeServo", TOTAL_PINS, [](ofQuorbel& b, int i) { b.writeServo(i, 90, true); }},
        {"attachServo", TOTAL_PINS, [](ofQuorbel& b, int i) { b.attachServo(i, 544, 2400); }},
        {"detachServo", TOTAL_PINS, [](ofQuorbel& b, int i) { b.detachServo(i); }},
        {"requestPinState", TOTAL_PINS, [](ofQuorbel& b, int i) { b.requestPinState(i); }},
    };
    return all;
}

}  // namespace

TEST(QuorbelIndex, GettersAnswerNoValueOutsideTheTables) {
    ofQuorbel board;
    for (int pin : outside(TOTAL_PINS)) {
        SCOPED_TRACE("pin " + std::to_string(pin));
        EXPECT_EQ(board.readDigital(pin), -1);
        EXPECT_EQ(board.readPwm(pin), -1);
        EXPECT_EQ(board.readServo(pin), -1);
        EXPECT_EQ(board.getPinMode(pin), -1);
        EXPECT_EQ(board.getPinReporting(pin), -1);
        EXPECT_EQ(board.getDigitalHistory(pin), nullptr);
    }
    for (int port : outside(TOTAL_PORTS)) EXPECT_EQ(board.getPortReporting(port), -1) << port;
    for (int a : outside(TOTAL_ANALOG_PINS)) {
        SCOPED_TRACE("analog " + std::to_string(a));
        EXPECT_EQ(board.readAnalog(a), -1);
        EXPECT_EQ(board.getAnalogReporting(a), -1);
        EXPECT_EQ(board.getAnalogHistory(a), nullptr);
        EXPECT_EQ(board.getAnalogReadingCount(a), 0u);
    }
}

// Each command, at every index outside its table, on a client that has been
// set up (so a stray write would change something visible): no byte goes
// out and every getter answers as before. The last valid index still works,
// so the test is not passing on a command that does nothing at all.
TEST(QuorbelIndex, CommandsOutsideTheTablesSendNothingAndChangeNothing) {
    BoardRig<> rig;
    ASSERT_TRUE(rig.ready());
    rig.sent([](ofQuorbel& b) {
        b.setPinMode(9, MODE_SERVO);
        b.setPinMode(10, MODE_PWM);
        b.setPinMode(8, MODE_INPUT);
        b.setPinMode(119, MODE_OUTPUT);
        b.writeDigital(119, 1);
        b.setAnalogReporting(15, REPORT_ON);
    });
    const std::vector<long long> before = picture(rig.board);
    for (const IndexedCommand& c : commands()) {
        SCOPED_TRACE(c.name);
        for (int index : outside(c.tableSize)) {
            EXPECT_EQ(rig.sent([&](ofQuorbel& b) { c.call(b, index); }), Bytes{}) << index;
        }
        EXPECT_EQ(picture(rig.board), before);
    }
    EXPECT_EQ(rig.sent([](ofQuorbel& b) { b.setPortReporting(TOTAL_PORTS - 1, REPORT_ON); }), (Bytes{0xDE, 0x01}));
    EXPECT_EQ(rig.sent([](ofQuorbel& b) { b.setAnalogReporting(TOTAL_ANALOG_PINS - 1, REPORT_OFF); }),
              (Bytes{0xCF, 0x00}));
    EXPECT_EQ(rig.sent([](ofQuorbel& b) { b.writeDigital(TOTAL_PINS - 1, 0); }), (Bytes{0x9E, 0x00, 0x00}));
}
