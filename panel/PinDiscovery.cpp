#include "PinDiscovery.h"

#include <utility>

namespace {
// Longer than any session: the survey asks until answered, and the panel
// tells the patience itself.
constexpr double SURVEY_TIMEOUT_S = 1e9;
}  // namespace

PinDiscovery::PinDiscovery(ofQuorbel& board, PanelSay say) : board_(board), say_(std::move(say)) {
    board_.setAnswerTimeout(ANSWER_TIMEOUT_S);
}

void PinDiscovery::restart() {
    state_ = State::Waiting;
    firmwareAsked_ = false;
    survey_.reset();
    retryAt_ = -1;
    problem_.clear();
}

void PinDiscovery::startSurvey(double now) {
    // Made anew: a survey under way belongs to the board before, and the
    // first start() of a new one counts only what comes from now on.
    survey_ = std::make_unique<BoardSurvey>(board_, BoardSurvey::Scope::Tables, SURVEY_TIMEOUT_S);
    survey_->start();
    if (state_ == State::Waiting) startedAt_ = now;
    state_ = State::Querying;
}

PinDiscovery::Step PinDiscovery::say(const std::string& problem) {
    problem_ = problem;
    say_(problem_);
    return Step::Unanswered;
}

PinDiscovery::Step PinDiscovery::update(double now) {
    if (state_ == State::Waiting) {
        // A board that talks but has not said who it is (one that was
        // streaming already when the line opened: the handshake then asks
        // only the protocol version) is asked its firmware, once; it takes
        // questions, so the survey need not wait for the answer.
        const bool answering = board_.getLinkState() == ofLinkState::answering;
        if (answering && !board_.isInitialized() && !firmwareAsked_) firmwareAsked_ = board_.askFirmware();
        if (board_.isInitialized() || board_.isReady() || answering) startSurvey(now);
    }
    if (state_ != State::Querying) return Step::None;
    if (retryAt_ >= 0) {
        if (now < retryAt_) return Step::None;
        retryAt_ = -1;
        startSurvey(now);
    }
    survey_->update();
    switch (survey_->state()) {
    case BoardSurvey::State::Done: state_ = State::Done; return Step::Answered;
    case BoardSurvey::State::BadReply: {
        retryAt_ = now + RETRY_S;
        const std::string why = "the board's answer to the pin queries cannot be used (" + survey_->problem() +
                                "); asking again once a second";
        return why == problem_ ? Step::None : say(why);
    }
    default: break;
    }
    if (now - startedAt_ >= QUERY_PATIENCE_S && problem_.empty())
        return say("the board does not answer the pin queries; asking again once a second");
    return Step::None;
}

void PinDiscovery::askPinStates(const std::vector<PanelRow>& rows) {
    for (const PanelRow& r : rows)
        if (r.live) board_.askPinState(r.pin);
}
