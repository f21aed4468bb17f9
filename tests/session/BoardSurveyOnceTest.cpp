// BoardSurvey asking once (Asking::Once, the monitor's --check), on a
// pseudo-terminal with the manual clock: the two table queries go out at
// the start and never again, and a refused reply leaves the survey waiting
// for a usable one until the deadline.

#include <gtest/gtest.h>

#include <firmata-client/ofTime.h>

#include "BoardRig.h"
#include "BoardSurvey.h"

namespace {

// A 4-pin board: pins 0 and 1 SERIAL, 2 INPUT/OUTPUT, 3 ANALOG (channel 0).
const Bytes kCapabilities = {0xF0, 0x6C, 0x0A, 0x01, 0x7F, 0x0A, 0x01, 0x7F, 0x00, 0x01,
                             0x01, 0x01, 0x7F, 0x02, 0x0A, 0x7F, 0xF7};
const Bytes kMapping = {0xF0, 0x6A, 0x7F, 0x7F, 0x7F, 0x00, 0xF7};
// A capability reply that ends inside a pin's list: the client refuses it.
const Bytes kCutShort = {0xF0, 0x6C, 0x00, 0x01, 0x7F, 0x00, 0x01, 0x01, 0xF7};
const Bytes kQueries = {0xF0, 0x6B, 0xF7, 0xF0, 0x69, 0xF7};

struct Case {
    const char* name;
    std::vector<Bytes> replies;  // what the board sends, in order
    BoardSurvey::State end;      // at the deadline, or as soon as both tables are in
    bool endsAtDeadline;
};

}  // namespace

TEST(BoardSurveyOnce, AsksOnceAndWaitsForAUsableAnswerUntilTheDeadline) {
    const Case cases[] = {
        {"both tables", {kCapabilities, kMapping}, BoardSurvey::State::Done, false},
        {"a refused reply, then a usable one", {kCutShort, kMapping, kCapabilities}, BoardSurvey::State::Done, false},
        {"a refused reply alone", {kCutShort, kMapping}, BoardSurvey::State::BadReply, true},
        {"one table only", {kMapping}, BoardSurvey::State::NoAnswer, true},
        {"nothing", {}, BoardSurvey::State::NoAnswer, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ofManualClock clock;
        BoardRig<> rig;
        ASSERT_TRUE(rig.ready());
        BoardSurvey survey(rig.board, BoardSurvey::Scope::Tables, 5, BoardSurvey::Asking::Once);
        EXPECT_EQ(rig.sent([&](ofQuorbel&) { survey.start(); }), kQueries);
        for (const Bytes& reply : c.replies) {
            clock.advanceMillis(1000);
            rig.feed(reply);
            if (survey.update()) continue;
            EXPECT_FALSE(c.endsAtDeadline) << "ended before the deadline";
        }
        // Nothing is asked again while the survey waits, however long.
        while (survey.running()) {
            EXPECT_EQ(rig.sent([&](ofQuorbel& b) {
                          b.update();
                          survey.update();
                      }),
                      Bytes{});
            if (!survey.running()) break;
            EXPECT_LT(ofGetElapsedTimeMillis(), 5000u);
            clock.advanceMillis(250);
        }
        EXPECT_EQ(survey.state(), c.end);
        if (c.endsAtDeadline) {
            EXPECT_EQ(ofGetElapsedTimeMillis(), 5000u);
        }
        if (c.end == BoardSurvey::State::BadReply) {
            EXPECT_EQ(survey.problem(), "the capability reply is cut short inside the list of pin 1");
        }
    }
}
