#include "PinDiscovery.h"

#include <utility>

PinDiscovery::PinDiscovery(ofQuorbel& board, PanelSay say)
    : board_(board),
      say_(std::move(say)),
      capabilities_(ofAddListener(board.capabilitiesReceivedEvent, [this](const int&) { capabilitiesIn_ = true; })),
      mapping_(ofAddListener(board.analogMappingReceivedEvent, [this](const int&) { mappingIn_ = true; })) {}

void PinDiscovery::restart() {
    state_ = State::Waiting;
    capabilitiesIn_ = mappingIn_ = false;
    problem_.clear();
}

PinDiscovery::Step PinDiscovery::update(double now) {
    if (state_ == State::Waiting && (board_.isInitialized() || board_.isReady())) ask(now);
    if (state_ != State::Querying) return Step::None;
    if (capabilitiesIn_ && mappingIn_) {
        state_ = State::Done;
        return Step::Answered;
    }
    if (now - lastAskAt_ < RETRY_S) return Step::None;
    Step step = Step::None;
    if (now - queriesSentAt_ >= QUERY_PATIENCE_S && problem_.empty()) {
        problem_ = "the board does not answer the pin queries; asking again once a second";
        say_(problem_);
        step = Step::Unanswered;
    }
    ask(now);
    return step;
}

void PinDiscovery::ask(double now) {
    if (state_ == State::Waiting) queriesSentAt_ = now;
    state_ = State::Querying;
    lastAskAt_ = now;
    if (!capabilitiesIn_) board_.requestCapabilities();
    if (!mappingIn_) board_.requestAnalogMapping();
}

void PinDiscovery::askPinStates(const std::vector<PanelRow>& rows) {
    for (const PanelRow& r : rows)
        if (r.live) board_.askPinState(r.pin);
}
