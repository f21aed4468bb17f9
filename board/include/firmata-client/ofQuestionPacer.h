#pragma once
// ofQuestionPacer: the questions a host asks a board, kept within what the
// board's receive buffer holds, and asked again when their answer does not
// come.
//
// The standard firmware reads its serial line into a 64-byte buffer and
// empties it only between its other work; while it streams, bytes beyond
// the buffer are lost without a word, and a question cut short is answered
// garbled (a pin state reply "F0 6E F0 F7") or not at all. So the pacer
// never has more question bytes in flight (sent and not yet answered) than
// the budget, the board's buffer size (STANDARD_RECEIVE_BUFFER_BYTES unless
// set): a question waits until the answers of earlier ones make room. A
// question larger than the budget goes out alone, when nothing else is in
// flight.
//
// The firmware answers in the order it was asked. An answer is matched with
// the first question in flight of its kind and subject (the pin, the I2C
// address); the questions in flight before that one were lost on the way
// and go back to the front of the queue, to be asked again at once. An
// answer the board sent garbled (usable false: cut short, or naming no pin
// it could have been asked for) is matched the same way, with its subject
// if it names one, else with the first question in flight of its kind; that
// question is asked again too. An answer that matches nothing in flight
// (the board reported on its own, an answer to a question asked again) is
// ignored. A question in flight longer than the answer timeout is asked
// again. Each question is sent at most TRIES_MAX times: one lost after its
// last send is given up, and handed to the caller once.
//
// The pacer knows nothing of the link or the clock: its owner (ofQuorbel)
// gives it the time, sends the bytes it hands out and tells it the answers.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

enum class ofQuestionKind {
    ProtocolVersion,  // F9, answered F9 major minor
    Firmware,         // F0 79 F7, answered by the firmware report
    Capabilities,     // F0 6B F7, answered F0 6C ... F7
    AnalogMapping,    // F0 69 F7, answered F0 6A ... F7
    PinState,         // F0 6D pin F7, answered F0 6E pin mode state... F7
    I2CRead,          // an I2C read once, answered F0 77 address ... F7
};

struct ofQuestion {
    ofQuestionKind kind = ofQuestionKind::ProtocolVersion;
    int subject = -1;  // the pin (PinState), the address (I2CRead); else -1
    std::vector<unsigned char> bytes;  // what goes out
    std::uint64_t id = 0;              // given by ofQuestionPacer::ask(), from 1 on
    int tries = 0;                     // times sent so far
};

// What the question asks, for a log line: "the pin state query for pin 5
// (F0 6D 05 F7)".
std::string ofQuestionText(const ofQuestion& question);

class ofQuestionPacer {
public:
    // The standard firmware's receive buffer, on both its chips.
    static constexpr int STANDARD_RECEIVE_BUFFER_BYTES = 64;
    // Sends of one question before it is given up.
    static constexpr int TRIES_MAX = 4;
    // Seconds an answer may take before its question is asked again: a
    // board that streams answers within tens of milliseconds, a serial
    // server on the network adds its own delay.
    static constexpr double ANSWER_TIMEOUT_SECONDS = 0.5;

    // Bytes in flight at most; accepted when > 0, else ignored.
    void setBudget(int bytes);
    int budget() const { return budget_; }
    // Accepted when > 0, else ignored.
    void setAnswerTimeout(double seconds);
    double answerTimeout() const { return answerTimeout_; }

    // Queues a question behind those already waiting; returns its id.
    std::uint64_t ask(ofQuestionKind kind, int subject, std::vector<unsigned char> bytes);
    // The bytes of the waiting questions that fit in the budget now, in
    // order; those questions are in flight from `now` on.
    std::vector<unsigned char> take(double now);
    // An answer arrived at `now` (see above); subject -1 when the answer
    // names none. Returns the id of the question it answered, 0 when it
    // answered none (garbled, or matching nothing).
    std::uint64_t answer(ofQuestionKind kind, int subject, bool usable, double now);
    // Questions in flight past the answer timeout go back to the queue, or
    // are given up after their last try: those are returned, and forgotten.
    // Also returns those given up by answer() since the last call.
    std::vector<ofQuestion> expire(double now);
    // Forgets every question (the line they were meant for is gone).
    void clear();

    // Questions waiting or in flight.
    std::size_t pending() const { return waiting_.size() + inFlight_.size(); }
    // Nothing waiting, in flight or given up and not yet handed out: take()
    // and expire() have nothing to do.
    bool idle() const { return waiting_.empty() && inFlight_.empty() && givenUp_.empty(); }
    bool isPending(std::uint64_t id) const;
    // Bytes of the questions in flight.
    int bytesInFlight() const { return inFlightBytes_; }

private:
    struct Sent {
        ofQuestion question;
        double at = 0;  // when it was last sent
    };
    // The questions in flight before `index` and, if `again`, the one at
    // `index` too, back to the front of the queue (or given up).
    void askAgain(std::size_t index, bool again);
    void requeue(ofQuestion question);

    int budget_ = STANDARD_RECEIVE_BUFFER_BYTES;
    double answerTimeout_ = ANSWER_TIMEOUT_SECONDS;
    std::uint64_t nextId_ = 1;
    std::deque<ofQuestion> waiting_;
    std::deque<Sent> inFlight_;
    int inFlightBytes_ = 0;
    std::vector<ofQuestion> givenUp_;
};
