/*
 * Limits how many bytes of questions are on their way to the board at once, and asks again when
 * answers fail to come. ask() queues a question, take() moves as many as the budget allows into
 * flight and returns their bytes for sending, and answer() or expire() ends the flight. A question
 * that needs another try goes back to the front of the queue until its tries are used up; expire()
 * then hands it out as given up. inFlightBytes_ must equal the bytes of the questions in flight at
 * all times.
 */
#include <firmata-client/ofQuestionPacer.h>

#include <vector>

#include <firmata-client/ofI2C.h>
#include <firmata-client/ofMessageText.h>

std::string ofQuestionText(const ofQuestion& question) {
    std::string what;
    switch (question.kind) {
    case ofQuestionKind::ProtocolVersion: what = "the protocol version request"; break;
    case ofQuestionKind::Firmware: what = "the firmware query"; break;
    case ofQuestionKind::Capabilities: what = "the capability query"; break;
    case ofQuestionKind::AnalogMapping: what = "the analog mapping query"; break;
    case ofQuestionKind::PinState: what = "the pin state query for pin " + std::to_string(question.subject); break;
    case ofQuestionKind::I2CRead: what = "the I2C read of " + ofI2CHex(question.subject); break;
    }
    return what + " (" + ofHexBytes(question.bytes) + ")";
}

void ofQuestionPacer::setBudget(int bytes) {
    // A budget of zero or less is ignored and the former one stays.
    if (bytes > 0) budget_ = bytes;
}

void ofQuestionPacer::setAnswerTimeout(double seconds) {
    if (seconds > 0) answerTimeout_ = seconds;
}

std::uint64_t ofQuestionPacer::ask(ofQuestionKind kind, int subject, std::vector<unsigned char> bytes) {
    ofQuestion q;
    q.kind = kind;
    q.subject = subject;
    q.bytes = std::move(bytes);
    q.id = nextId_++;
    waiting_.push_back(std::move(q));
    // The id is read from the queue because q has been moved from.
    return waiting_.back().id;
}

std::vector<unsigned char> ofQuestionPacer::take(double now) {
    std::vector<unsigned char> out;
    while (!waiting_.empty()) {
        const int size = int(waiting_.front().bytes.size());
        // With nothing in flight the first question goes out whatever its size, or one larger than
        // the budget would block the queue for ever. Otherwise it waits: with a budget of 64 and
        // 60 bytes in flight, a question of 5 stays, and smaller ones behind it do not overtake.
        if (!inFlight_.empty() && inFlightBytes_ + size > budget_) break;
        Sent s{std::move(waiting_.front()), now};
        waiting_.pop_front();
        ++s.question.tries;
        out.insert(out.end(), s.question.bytes.begin(), s.question.bytes.end());
        inFlightBytes_ += size;
        inFlight_.push_back(std::move(s));
    }
    return out;
}

// The tries are counted in take(), so a question is given up only after it was sent TRIES_MAX
// times.
void ofQuestionPacer::requeue(ofQuestion question) {
    if (question.tries >= TRIES_MAX) givenUp_.push_back(std::move(question));
    else waiting_.push_front(std::move(question));
}

// Ends the flight of the question at `index` and of those sent before it, whose answers are taken
// as lost once a later one is settled. For index 2 without `again`, questions 1 and 0 are requeued
// in that order, so 0 leads again, and three entries are erased.
void ofQuestionPacer::askAgain(std::size_t index, bool again) {
    const std::size_t end = again ? index + 1 : index;
    // Back to the front in their order: the last one first.
    for (std::size_t i = end; i-- > 0;) {
        // The size is subtracted before the move, which takes the bytes away.
        inFlightBytes_ -= int(inFlight_[i].question.bytes.size());
        requeue(std::move(inFlight_[i].question));
    }
    // The answered one leaves too.
    const std::size_t removed = again ? end : index + 1;
    if (!again) inFlightBytes_ -= int(inFlight_[index].question.bytes.size());
    inFlight_.erase(inFlight_.begin(), inFlight_.begin() + long(removed));
}

std::uint64_t ofQuestionPacer::answer(ofQuestionKind kind, int subject, bool usable, double) {
    std::size_t found = inFlight_.size();
    for (std::size_t i = 0; i < inFlight_.size(); ++i) {
        const ofQuestion& q = inFlight_[i].question;
        if (q.kind != kind) continue;
        // A garbled answer without a subject is the first of its kind's.
        if (subject >= 0 && q.subject >= 0 && q.subject != subject) continue;
        found = i;
        break;
    }
    if (found == inFlight_.size()) return 0;
    // Read before askAgain(), which erases the entry.
    const std::uint64_t id = inFlight_[found].question.id;
    askAgain(found, !usable);
    // 0 tells the caller that no question was settled: either none in flight matched, or the
    // answer was unusable and its question was requeued or given up.
    return usable ? id : 0;
}

std::vector<ofQuestion> ofQuestionPacer::expire(double now) {
    // The oldest in flight is sent first, so the overdue ones lead.
    std::size_t overdue = 0;
    while (overdue < inFlight_.size() && now - inFlight_[overdue].at > answerTimeout_) ++overdue;
    if (overdue > 0) askAgain(overdue - 1, true);
    std::vector<ofQuestion> out;
    // This also hands out questions given up by answer() since the last call, and empties the list
    // so that each is reported once.
    out.swap(givenUp_);
    return out;
}

// Dropped questions are not reported as given up. The id counter runs on, so an old id cannot come
// to mean a new question.
void ofQuestionPacer::clear() {
    waiting_.clear();
    inFlight_.clear();
    inFlightBytes_ = 0;
    givenUp_.clear();
}

// A question counts as pending while it waits or is in flight, between tries too; one given up
// does not.
bool ofQuestionPacer::isPending(std::uint64_t id) const {
    for (const ofQuestion& q : waiting_)
        if (q.id == id) return true;
    for (const Sent& s : inFlight_)
        if (s.question.id == id) return true;
    return false;
}
