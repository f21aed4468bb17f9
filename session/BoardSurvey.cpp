/*
 * Asks a board for its capability and analog mapping tables and then, if the scope includes them,
 * for the state of each pin. start() sends the first questions and the caller repeats update()
 * until it returns false; in between, listeners on the client's events record what arrived or was
 * refused. The tables come first because the capability reply gives the pin count that the state
 * questions run over. Once the survey has ended, pins(), missingStates() and problem() tell the
 * result.
 */
#include "BoardSurvey.h"

#include <firmata-client/firmataProtocol.h>
#include <firmata-client/ofTime.h>

namespace {
double nowSeconds() { return double(ofGetElapsedTimeMillis()) / 1000.0; }
}  // namespace

BoardSurvey::BoardSurvey(ofQuorbel& board, Scope scope, double timeoutSeconds, Asking asking)
    : board_(board), scope_(scope), timeoutSeconds_(timeoutSeconds), asking_(asking) {
    listeners_.push_back(ofAddListener(board_.capabilitiesReceivedEvent, [this](const int&) { haveCapabilities_ = true; }));
    listeners_.push_back(ofAddListener(board_.analogMappingReceivedEvent, [this](const int&) { haveMapping_ = true; }));
    listeners_.push_back(ofAddListener(board_.pinStateReceivedEvent, [this](const int& pin) { statesIn_.insert(pin); }));
    listeners_.push_back(ofAddListener(board_.pinReplyRefusedEvent, [this](const PinReplyRefusal& r) {
        // A pin state that cannot be used stays missing.
        if (r.command == PIN_STATE_RESPONSE) return;
        // Also the mapping the client forgot for a capability reply of
        // another pin count.
        if (r.command == ANALOG_MAPPING_RESPONSE) haveMapping_ = false;
        // Later refusals do not replace the first, so problem() gives the earliest cause.
        if (refused_) return;
        refused_ = true;
        refusal_ = r;
    }));
    listeners_.push_back(ofAddListener(board_.questionGivenUpEvent, [this](const ofQuestion& q) { askAgain(q); }));
}

// Puts a question the client gave up back in line while its answer is missing, so the survey's own
// deadline ends the wait. After the end nothing is asked again.
void BoardSurvey::askAgain(const ofQuestion& question) {
    if (!running()) return;
    switch (question.kind) {
    case ofQuestionKind::Capabilities:
        if (!haveCapabilities_) board_.askCapabilities();
        break;
    case ofQuestionKind::AnalogMapping:
        if (!haveMapping_) board_.askAnalogMapping();
        break;
    case ofQuestionKind::PinState:
        if (state_ == State::AskingStates && !statesIn_.count(question.subject)) board_.askPinState(question.subject);
        break;
    default: break;
    }
}

void BoardSurvey::start() {
    // A first start keeps what the listeners noted since construction, and askTables() skips a
    // table that is already in. Only a repeated survey forgets the old answers.
    if (state_ != State::Idle) {
        haveCapabilities_ = haveMapping_ = refused_ = false;
        refusal_ = {};
        statesIn_.clear();
    }
    state_ = State::AskingTables;
    deadline_ = nowSeconds() + timeoutSeconds_;
    askTables();
    // Answers already in can move the survey on at once, without waiting for the caller's first
    // update().
    update();
}

bool BoardSurvey::update() {
    if (!running()) return false;
    // Asked once, the board may still send a usable reply.
    if (refused_ && asking_ == Asking::Paced) {
        finish(State::BadReply);
        return false;
    }
    if (state_ == State::AskingTables && tablesIn()) {
        if (scope_ == Scope::Tables) {
            finish(State::Done);
            return false;
        }
        // The states are asked once the pins are known.
        state_ = State::AskingStates;
        // The check below runs in the same pass, so a capability reply with no pins ends as Done
        // here: there is no state to wait for.
        askStates();
    }
    if (state_ == State::AskingStates && allStatesIn()) {
        finish(State::Done);
        return false;
    }
    if (nowSeconds() >= deadline_) {
        // One deadline covers tables and states together. Missing states still give Done, with
        // missingStates() naming the pins, because the tables are usable without them. Missing
        // tables are a failure, and a refusal seen on the way explains it better than NoAnswer.
        finish(state_ == State::AskingStates ? State::Done : refused_ ? State::BadReply : State::NoAnswer);
        return false;
    }
    return true;
}

void BoardSurvey::finish(State state) { state_ = state; }

void BoardSurvey::askTables() {
    if (asking_ == Asking::Once) {
        const ofQuorbel::OutputBatch once(board_);
        if (!haveCapabilities_) board_.requestCapabilities();
        if (!haveMapping_) board_.requestAnalogMapping();
        return;
    }
    if (!haveCapabilities_) board_.askCapabilities();
    if (!haveMapping_) board_.askAnalogMapping();
}

void BoardSurvey::askStates() {
    for (int pin = 0; pin < board_.getCapabilityPinCount(); ++pin)
        if (!statesIn_.count(pin)) board_.askPinState(pin);
}

bool BoardSurvey::allStatesIn() const {
    for (int pin = 0; pin < board_.getCapabilityPinCount(); ++pin)
        if (!statesIn_.count(pin)) return false;
    return true;
}

std::string BoardSurvey::problem() const {
    switch (state_) {
    case State::BadReply: return refusal_.why;
    case State::NoAnswer:
        return haveCapabilities_ ? "no answer to the analog mapping query (F0 69 F7)"
                                 : "no answer to the capability query (F0 6B F7)";
    default: return {};
    }
}

std::vector<PinInfo> BoardSurvey::pins() const {
    std::vector<PinInfo> out;
    if (state_ != State::Done) return out;
    for (int pin = 0; pin < board_.getCapabilityPinCount(); ++pin) {
        PinInfo p;
        p.pin = pin;
        p.modes = board_.getSupportedModes(pin);
        p.analogChannel = board_.getAnalogChannel(pin);
        // A pin without a state answer stays in the list with stateKnown false, so the list still
        // has one entry per pin.
        if (statesIn_.count(pin)) {
            p.stateKnown = true;
            p.mode = board_.getReportedPinMode(pin);
            p.state = board_.getReportedPinState(pin);
        }
        out.push_back(std::move(p));
    }
    return out;
}

std::vector<int> BoardSurvey::missingStates() const {
    std::vector<int> out;
    if (state_ != State::Done || scope_ != Scope::TablesAndStates) return out;
    for (int pin = 0; pin < board_.getCapabilityPinCount(); ++pin)
        if (!statesIn_.count(pin)) out.push_back(pin);
    return out;
}
