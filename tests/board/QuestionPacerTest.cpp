// The question pacer alone: its budget, the order rule, garbled answers,
// time-outs and giving up.

#include <gtest/gtest.h>

#include <vector>

#include <firmata-client/ofQuestionPacer.h>

namespace {

using Bytes = std::vector<unsigned char>;

// The pin goes out as one data byte, so it must stay below 0x80. The fixed length of four bytes is
// what pinsIn() and the budget sums below count on.
Bytes pinQuery(int pin) { return {0xF0, 0x6D, static_cast<unsigned char>(pin), 0xF7}; }

// Asks the pin state of pins 0..n-1.
void askPins(ofQuestionPacer& p, int n) {
    for (int pin = 0; pin < n; ++pin) p.ask(ofQuestionKind::PinState, pin, pinQuery(pin));
}

// The pins whose queries `bytes` carry, in order.
std::vector<int> pinsIn(const Bytes& bytes) {
    std::vector<int> pins;
    // Steps one whole query at a time and takes its third byte, so this reads only streams made of
    // pin queries alone; a trailing partial query is left out.
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) pins.push_back(bytes[i + 2]);
    return pins;
}

TEST(QuestionPacer, KeepsTheBytesInFlightWithinTheBudgetAndSendsMoreAsAnswersCome) {
    ofQuestionPacer p;
    askPins(p, 20);
    const Bytes first = p.take(0);
    EXPECT_EQ(first.size(), 64u);  // 16 queries of 4 bytes: the standard buffer
    EXPECT_EQ(p.bytesInFlight(), 64);
    EXPECT_TRUE(p.take(0).empty());
    // The answer frees 4 of the 64 bytes, which makes room for exactly one more query, pin 16.
    EXPECT_NE(p.answer(ofQuestionKind::PinState, 0, true, 0.1), 0u);
    EXPECT_EQ(pinsIn(p.take(0.1)), std::vector<int>{16});
    // Twelve bytes hold three queries. Once pins 1 to 16 are answered nothing is in flight, so 17,
    // 18 and 19 fill the new budget exactly.
    p.setBudget(12);
    for (int pin = 1; pin <= 16; ++pin) p.answer(ofQuestionKind::PinState, pin, true, 0.2);
    EXPECT_EQ(pinsIn(p.take(0.2)), (std::vector<int>{17, 18, 19}));
    // Questions already sent still count as pending until they are answered.
    EXPECT_EQ(p.pending(), 3u);
}

TEST(QuestionPacer, SendsAQuestionLargerThanTheBudgetAlone) {
    ofQuestionPacer p;
    p.setBudget(3);
    askPins(p, 2);
    EXPECT_EQ(pinsIn(p.take(0)), std::vector<int>{0});
    p.answer(ofQuestionKind::PinState, 0, true, 0);
    EXPECT_EQ(pinsIn(p.take(0)), std::vector<int>{1});
}

// What one answer does to the questions in flight (pins 0..3): which are
// asked again next, in order.
struct AnswerCase {
    const char* name;
    // -1 stands for an answer that names no pin.
    int subject;
    bool usable;
    std::vector<int> askedAgain;
    bool answersOne;
};

TEST(QuestionPacer, AsksAgainWhatAnAnswerShowsLostOrGarbled) {
    const std::vector<AnswerCase> cases = {
        {"in order", 0, true, {}, true},
        {"earlier ones lost", 2, true, {0, 1}, true},
        {"garbled with its pin", 1, false, {0, 1}, false},
        {"garbled naming no pin (F0 6E F0 F7)", -1, false, {0}, false},
        {"matching nothing in flight", 9, true, {}, false},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        ofQuestionPacer p;
        askPins(p, 4);
        ASSERT_EQ(p.take(0).size(), 16u);
        EXPECT_EQ(p.answer(ofQuestionKind::PinState, c.subject, c.usable, 0) != 0, c.answersOne);
        // The clock stays at 0, so whatever goes out again does so because of the answer, not a
        // time-out. With pin 2 answered, 0 and 1 are resent while 3, sent later, stays in flight.
        EXPECT_EQ(pinsIn(p.take(0)), c.askedAgain);
        EXPECT_TRUE(p.expire(0).empty());
    }
}

TEST(QuestionPacer, AsksAgainAfterTheTimeoutAndGivesUpAfterTheLastTry) {
    ofQuestionPacer p;
    p.ask(ofQuestionKind::ProtocolVersion, -1, {0xF9});
    const std::uint64_t id = p.ask(ofQuestionKind::PinState, 7, pinQuery(7));
    double t = 0;
    EXPECT_EQ(p.take(t).size(), 5u);
    // Leaves pin 7 alone in flight, so each later take() can be compared with that single query.
    p.answer(ofQuestionKind::ProtocolVersion, -1, true, t);
    // The first take() was try 1, so the loop covers tries 2 to TRIES_MAX.
    for (int attempt = 1; attempt < ofQuestionPacer::TRIES_MAX; ++attempt) {
        EXPECT_TRUE(p.expire(t + p.answerTimeout() / 2).empty());
        EXPECT_TRUE(p.take(t + p.answerTimeout() / 2).empty());  // not overdue yet
        // Moves t to the moment of the resend, since each try gets a full time-out of its own.
        t += p.answerTimeout() + 0.01;
        EXPECT_TRUE(p.expire(t).empty());
        EXPECT_EQ(p.take(t), pinQuery(7)) << "try " << attempt + 1;
    }
    t += p.answerTimeout() + 0.01;
    const std::vector<ofQuestion> gone = p.expire(t);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].id, id);
    EXPECT_EQ(gone[0].tries, ofQuestionPacer::TRIES_MAX);
    EXPECT_EQ(ofQuestionText(gone[0]), "the pin state query for pin 7 (F0 6D 07 F7)");
    EXPECT_FALSE(p.isPending(id));
    EXPECT_TRUE(p.expire(t + 10).empty());  // handed out once
    // Giving up also returns the question's bytes to the budget.
    EXPECT_EQ(p.bytesInFlight(), 0);
}

}  // namespace
