// The simulated board's receive path, as strict as the firmware's: a
// 64-byte buffer that the board reads only between sending its reports, so
// a burst of questions while it streams at 1 ms loses bytes (said once),
// and the client's paced questions get every answer all the same.

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "SimClient.h"
#include "SimHarness.h"
#include <firmata-client/ofQuorbel.h>

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

constexpr int PINS = 70;  // the default board
const char* const LOSS = "receive buffer full (64 bytes): lost ";

// Sampling every 1 ms with all 16 analog inputs reporting.
Bytes streamEverything() {
    Bytes b = {0xF0, 0x7A, 0x01, 0x00, 0xF7};
    for (int input = 0; input < 16; ++input) b.insert(b.end(), {uint8_t(0xC0 | input), 0x01});
    return b;
}

// The pins of the whole pin state replies in `bytes`.
std::set<int> answeredPins(const Bytes& bytes) {
    std::set<int> pins;
    for (size_t i = 0; i + 4 < bytes.size(); ++i) {
        if (bytes[i] != 0xF0 || bytes[i + 1] != 0x6E || bytes[i + 2] >= PINS) continue;
        size_t end = i + 3;
        while (end < bytes.size() && bytes[end] < 0x80) ++end;
        if (end < bytes.size() && bytes[end] == 0xF7 && end >= i + 5) pins.insert(bytes[i + 2]);
    }
    return pins;
}

size_t linesWith(const std::vector<std::string>& lines, const std::string& text) {
    size_t n = 0;
    for (const std::string& l : lines) n += l.find(text) != std::string::npos;
    return n;
}

// A burst of pin state queries at once. The board that does nothing else
// sends the answers (6 bytes each) fast enough to keep reading 40 of them
// (160 bytes); the one that streams at 1 ms cannot keep up with a query for
// every pin (280 bytes), as the panel used to send them. The configurable
// firmware reads through the same 64-byte buffer.
TEST(BoardSimReceive, ABurstOfQuestionsIsLostInPartWhileTheBoardStreams) {
    struct Case {
        const char* name;
        bool streaming;
        int asked;
        std::vector<std::string> args;  // the simulator's
    };
    const std::vector<std::string> configurable = {"--firmware", "configurable"};
    for (const Case& c : {Case{"idle", false, 40, {}}, Case{"streaming 16 inputs at 1 ms", true, PINS, {}},
                          Case{"configurable firmware, idle", false, 40, configurable},
                          Case{"configurable firmware, streaming 16 inputs at 1 ms", true, PINS, configurable}}) {
        SCOPED_TRACE(c.name);
        SimProcess sim(c.args);
        HostLine host(sim.slavePath());
        ASSERT_FALSE(sim.waitLine("sent version").empty());
        if (c.streaming) {
            host.send(streamEverything());
            ASSERT_FALSE(sim.waitLine("sampling interval 1 ms").empty());
        }
        Bytes burst;
        for (int pin = 0; pin < c.asked; ++pin) burst.insert(burst.end(), {0xF0, 0x6D, uint8_t(pin), 0xF7});
        host.send(burst);
        const std::set<int> answered = answeredPins(host.receiveFor(1500));
        if (c.streaming) {
            EXPECT_LT(answered.size(), size_t(c.asked));
            EXPECT_FALSE(sim.waitLine(LOSS).empty());
            EXPECT_EQ(linesWith(sim.lines(), LOSS), 1u) << "once per burst";
        } else {
            EXPECT_EQ(answered.size(), size_t(c.asked));
            EXPECT_EQ(linesWith(sim.lines(), LOSS), 0u);
        }
    }
}

// Two pin state queries merged where bytes were lost, as the firmware reads
// them: one sysex up to the second F7.
TEST(BoardSimReceive, MergedQueriesAreAnsweredAsTheFirmwareAnswersThem) {
    SimProcess sim({});
    HostLine host(sim.slavePath());
    ASSERT_FALSE(sim.waitLine("sent version").empty());
    host.receiveFor(100);  // the announcement
    // "05 F7" of the query for pin 5 lost: the next query's F0 is the pin.
    host.send({0xF0, 0x6D, 0xF0, 0x6D, 0x06, 0xF7});
    EXPECT_EQ(host.receiveFor(300), (Bytes{0xF0, 0x6E, 0xF0, 0xF7}));
    // Its F7 alone lost: pin 5 answered, the query for pin 6 swallowed.
    host.send({0xF0, 0x6D, 0x05, 0xF0, 0x6D, 0x06, 0xF7});
    EXPECT_EQ(host.receiveFor(300), (Bytes{0xF0, 0x6E, 0x05, 0x01, 0x00, 0xF7}));
}

TEST(BoardSimReceive, PacedQuestionsLearnEveryPinOfABoardThatStreamsAtOneMillisecond) {
    SimProcess sim({});
    ofQuorbel board;
    ASSERT_TRUE(connectToSim(board, sim));
    board.setSamplingInterval(1);
    for (int input = 0; input < 16; ++input) board.setAnalogReporting(input, REPORT_ON);
    ASSERT_FALSE(sim.waitLine("sampling interval 1 ms").empty());
    std::set<int> answered;
    const ofEventListener states =
        ofAddListener(board.pinStateReceivedEvent, [&](const int& pin) { answered.insert(pin); });
    for (int pin = 0; pin < PINS; ++pin) ASSERT_TRUE(board.askPinState(pin));
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (answered.size() < size_t(PINS) && std::chrono::steady_clock::now() < end) {
        board.update();
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(answered.size(), size_t(PINS));
    EXPECT_EQ(linesWith(sim.lines(), LOSS), 0u);
}

}  // namespace
