// BoardSurvey on the in-memory line, with the manual clock: the board's
// replies are fed through update(source), time moves only when the test
// says so. The client's link stays closed, so the questions themselves go
// nowhere (the client takes no paced question on a closed link): these
// tests are about what the survey makes of the replies and of the time.
// What it asks is seen on a pty (BoardSurveyPtyTest.cpp).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <firmata-client/ofMemorySource.h>
#include <firmata-client/ofTime.h>

#include "BoardSurvey.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A 4-pin board: pins 0 and 1 SERIAL, 2 INPUT/OUTPUT, 3 ANALOG (channel 0).
const Bytes kCapabilities = {0xF0, 0x6C, 0x0A, 0x01, 0x7F, 0x0A, 0x01, 0x7F, 0x00, 0x01,
                             0x01, 0x01, 0x7F, 0x02, 0x0A, 0x7F, 0xF7};
const Bytes kMapping = {0xF0, 0x6A, 0x7F, 0x7F, 0x7F, 0x00, 0xF7};
Bytes pinState(int pin, int mode, int state) { return {0xF0, 0x6E, uint8_t(pin), uint8_t(mode), uint8_t(state), 0xF7}; }

class Survey : public testing::Test {
protected:
    void feed(const Bytes& bytes) {
        line_.append(bytes);
        while (line_.waiting() > 0) board.update(line_);
    }
    // Moves the clock on, then lets the survey look; returns whether it runs.
    bool after(uint64_t ms, BoardSurvey& survey) {
        clock.advanceMillis(ms);
        return survey.update();
    }

    ofManualClock clock;
    ofQuorbel board;

private:
    ofMemorySource line_;
};

TEST_F(Survey, TablesAndStatesComeInAndEveryPinIsDescribed) {
    BoardSurvey survey(board, BoardSurvey::Scope::TablesAndStates, 5);
    EXPECT_EQ(survey.state(), BoardSurvey::State::Idle);
    EXPECT_FALSE(survey.update());
    survey.start();
    EXPECT_EQ(survey.state(), BoardSurvey::State::AskingTables);
    feed(kMapping);  // in either order
    feed(kCapabilities);
    EXPECT_TRUE(survey.update());
    EXPECT_EQ(survey.state(), BoardSurvey::State::AskingStates);
    for (int pin = 0; pin < 4; ++pin) feed(pinState(pin, pin < 2 ? 0x0A : pin == 2 ? 0x01 : 0x02, pin));
    EXPECT_FALSE(survey.update());
    ASSERT_EQ(survey.state(), BoardSurvey::State::Done);
    EXPECT_EQ(survey.problem(), "");
    const std::vector<PinInfo> pins = survey.pins();
    ASSERT_EQ(pins.size(), 4u);
    EXPECT_EQ(pins[3].analogChannel, 0);
    EXPECT_EQ(pins[2].modes, (std::vector<PinCapability>{{0x00, 1}, {0x01, 1}}));
    EXPECT_TRUE(pins[2].stateKnown);
    EXPECT_EQ(pins[2].mode, 0x01);
    EXPECT_EQ(pins[3].state, 3);
    EXPECT_TRUE(survey.missingStates().empty());
}

// At the deadline, not a millisecond before, a missing table is the
// problem, named by its query.
TEST_F(Survey, AMissingReplyIsNamedAtTheDeadline) {
    BoardSurvey survey(board, BoardSurvey::Scope::Tables, 2.5);
    survey.start();
    feed(kCapabilities);
    EXPECT_TRUE(after(2499, survey));
    EXPECT_FALSE(after(1, survey));
    EXPECT_EQ(survey.state(), BoardSurvey::State::NoAnswer);
    EXPECT_EQ(survey.problem(), "no answer to the analog mapping query (F0 69 F7)");
    EXPECT_TRUE(survey.pins().empty());

    // Begun again: what came before is forgotten, with a new deadline.
    survey.start();
    EXPECT_TRUE(after(2499, survey));
    EXPECT_FALSE(after(1, survey));
    EXPECT_EQ(survey.problem(), "no answer to the capability query (F0 6B F7)");
}

// A reply the client refuses ends the survey with the client's own reason.
TEST_F(Survey, ARefusedReplyEndsItWithTheClientsReason) {
    const Bytes noTerminators = {0xF0, 0x6C, 0x00, 0x01, 0x01, 0x01, 0xF7};
    const Bytes shortMapping = {0xF0, 0x6A, 0x7F, 0x7F, 0x00, 0xF7};
    Bytes cutInto = kCapabilities;
    cutInto[5] = 0x90;
    struct Case {
        const char* name;
        std::vector<Bytes> replies;
        ReplyProblem problem;
        std::string why;
    };
    const std::vector<Case> cases = {
        {"no terminators", {noTerminators}, ReplyProblem::NoTerminators,
         "the capability reply has no 7F ending a pin's list of modes"},
        {"cut into", {kMapping, cutInto}, ReplyProblem::Truncated,
         "the capability reply holds 0x90 at offset 4, which is no data byte: another message cut into it"},
        {"mapping too short", {kCapabilities, shortMapping}, ReplyProblem::BadMapping,
         "the analog mapping reply has 3 entries for the 4 pins of the capability reply"},
        {"mapping first, for other pins", {shortMapping, kCapabilities}, ReplyProblem::BadMapping,
         "the analog mapping reply has 3 entries for the 4 pins of the capability reply"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ofQuorbel fresh;
        BoardSurvey survey(fresh, BoardSurvey::Scope::TablesAndStates, 5);
        survey.start();
        ofMemorySource line;
        for (const Bytes& reply : c.replies) line.append(reply);
        while (line.waiting() > 0) fresh.update(line);
        EXPECT_FALSE(survey.update());
        EXPECT_EQ(survey.state(), BoardSurvey::State::BadReply);
        EXPECT_EQ(survey.replyProblem(), c.problem);
        EXPECT_EQ(survey.problem(), c.why);
        EXPECT_TRUE(survey.pins().empty());
    }
}

// A pin state the client refuses stays missing; at the deadline the survey
// is done, with that pin not known.
TEST_F(Survey, APinStateThatNeverComesWholeIsMissingAtTheDeadline) {
    BoardSurvey survey(board, BoardSurvey::Scope::TablesAndStates, 3);
    feed(kCapabilities);  // before start(): a board that reports unasked
    survey.start();
    feed(kMapping);
    EXPECT_TRUE(survey.update());
    EXPECT_EQ(survey.state(), BoardSurvey::State::AskingStates);
    feed(pinState(0, 0x0A, 0));
    feed(pinState(1, 0x0A, 0));
    feed({0xF0, 0x6E, 0x02, 0x01, 0xE0, 0xF7});  // cut into: refused
    feed(pinState(3, 0x02, 7));
    EXPECT_TRUE(after(2999, survey));
    EXPECT_FALSE(after(1, survey));
    ASSERT_EQ(survey.state(), BoardSurvey::State::Done);
    EXPECT_EQ(survey.missingStates(), std::vector<int>{2});
    const std::vector<PinInfo> pins = survey.pins();
    ASSERT_EQ(pins.size(), 4u);
    EXPECT_FALSE(pins[2].stateKnown);
    EXPECT_TRUE(pins[3].stateKnown);
    EXPECT_EQ(pins[3].state, 7);
}

}  // namespace
