// What BoardSurvey asks, seen on a pseudo-terminal, the test answering as
// the board: the two table queries at the start, then one pin state query
// per pin the capability reply listed, all through the client's paced
// questions.

#include <gtest/gtest.h>

#include "BoardRig.h"
#include "BoardSurvey.h"

namespace {

// A 4-pin board: pins 0 and 1 SERIAL, 2 INPUT/OUTPUT, 3 ANALOG (channel 0).
const Bytes kCapabilities = {0xF0, 0x6C, 0x0A, 0x01, 0x7F, 0x0A, 0x01, 0x7F, 0x00, 0x01,
                             0x01, 0x01, 0x7F, 0x02, 0x0A, 0x7F, 0xF7};
const Bytes kMapping = {0xF0, 0x6A, 0x7F, 0x7F, 0x7F, 0x00, 0xF7};

TEST(BoardSurveyPty, AsksTheTablesThenEachPinsState) {
    BoardRig<> rig;
    ASSERT_TRUE(rig.ready());
    BoardSurvey survey(rig.board, BoardSurvey::Scope::TablesAndStates, 5);
    EXPECT_EQ(rig.sent([&](ofQuorbel&) { survey.start(); }), (Bytes{0xF0, 0x6B, 0xF7, 0xF0, 0x69, 0xF7}));
    rig.feed(kCapabilities);
    rig.feed(kMapping);
    const Bytes states = rig.sent([&](ofQuorbel&) { EXPECT_TRUE(survey.update()); });
    EXPECT_EQ(states, (Bytes{0xF0, 0x6D, 0, 0xF7, 0xF0, 0x6D, 1, 0xF7, 0xF0, 0x6D, 2, 0xF7, 0xF0, 0x6D, 3, 0xF7}));
    for (int pin = 0; pin < 4; ++pin) rig.feed({0xF0, 0x6E, uint8_t(pin), 0x01, 0x00, 0xF7});
    EXPECT_FALSE(survey.update());
    EXPECT_EQ(survey.state(), BoardSurvey::State::Done);
    EXPECT_EQ(survey.pins().size(), 4u);
    // Nothing more is asked once it is done.
    EXPECT_EQ(rig.sent([&](ofQuorbel& b) { b.update(); }), Bytes{});
}

}  // namespace
