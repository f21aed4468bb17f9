/*
 * Gathers a board's pin tables by waiting on events: the handlers note what arrived or was refused
 * and repeat questions that were given up, while the loop in run() pumps the board and reads those
 * notes to decide whether to ask, wait or stop. The decoded tables stay in the board client until
 * run() copies them into the result at the end. The notes are not cleared between runs, so a
 * second run() starts with the replies, and the first refusal, of the earlier one.
 */
#include "PinSurvey.h"

#include <firmata-client/firmataProtocol.h>

PinSurvey::PinSurvey(ofQuorbel& board) : board_(board) {
    ofAddListener(board_.sysExReceivedEvent, this, &PinSurvey::onSysEx);
    ofAddListener(board_.capabilitiesReceivedEvent, this, &PinSurvey::onCapabilities);
    ofAddListener(board_.analogMappingReceivedEvent, this, &PinSurvey::onMapping);
    ofAddListener(board_.pinStateReceivedEvent, this, &PinSurvey::onPinState);
    ofAddListener(board_.questionGivenUpEvent, this, &PinSurvey::onGivenUp);
}

PinSurvey::~PinSurvey() {
    // The board is held by reference and the listeners point at this object, so each one added in
    // the constructor needs its removal here, with the same event and method.
    ofRemoveListener(board_.sysExReceivedEvent, this, &PinSurvey::onSysEx);
    ofRemoveListener(board_.capabilitiesReceivedEvent, this, &PinSurvey::onCapabilities);
    ofRemoveListener(board_.analogMappingReceivedEvent, this, &PinSurvey::onMapping);
    ofRemoveListener(board_.pinStateReceivedEvent, this, &PinSurvey::onPinState);
    ofRemoveListener(board_.questionGivenUpEvent, this, &PinSurvey::onGivenUp);
}

void PinSurvey::refuse(ReplyProblem problem, const std::string& why) {
    // The first problem stays, so why_ keeps matching problem_; a call with None before that
    // leaves the survey running.
    if (problem_ != ReplyProblem::None) return;
    problem_ = problem;
    why_ = why;
}

// Runs before the client decodes the reply, against the same tables: the
// decoder's verdict here is the client's.
void PinSurvey::onSysEx(const void*, const std::vector<unsigned char>& message) {
    std::string why;
    ReplyProblem problem = ReplyProblem::None;
    switch (message.front()) {  // the client hands out no empty sysex
    case CAPABILITY_RESPONSE: {
        std::vector<std::vector<PinCapability>> pins;
        problem = decodeCapabilities(message, pins, why);
        break;
    }
    case ANALOG_MAPPING_RESPONSE: {
        mappingReply_ = message;
        std::vector<int> channels;
        problem = decodeAnalogMapping(message, board_.getCapabilityPinCount(), channels, why);
        break;
    }
    default: break;  // a pin state that cannot be used stays missing
    }
    if (problem != ReplyProblem::None) refuse(problem, why);
}

void PinSurvey::onCapabilities(const void*, const int& pinCount) {
    haveCapabilities_ = true;
    if (haveMapping_ && board_.getAnalogMappingPinCount() == 0) {
        // The mapping that came first lists another number of pins.
        haveMapping_ = false;
        std::vector<int> channels;
        std::string why;
        // refuse() takes why by reference, so it sees the text the decoder writes while the
        // arguments are evaluated. If the decoder finds nothing wrong, None is passed on and run()
        // keeps waiting for another mapping reply.
        refuse(decodeAnalogMapping(mappingReply_, pinCount, channels, why), why);
    }
}

void PinSurvey::onMapping(const void*, const int&) { haveMapping_ = true; }

void PinSurvey::onPinState(const void*, const int& pin) { statesIn_.insert(pin); }

// A question the client gave up on is asked anew: the deadline ends the
// survey, not the tries.
void PinSurvey::onGivenUp(const void*, const ofQuestion& question) {
    switch (question.kind) {
    case ofQuestionKind::Capabilities:
        if (!haveCapabilities_) board_.askCapabilities();
        break;
    case ofQuestionKind::AnalogMapping:
        if (!haveMapping_) board_.askAnalogMapping();
        break;
    case ofQuestionKind::PinState:
        if (askedStates_ && !statesIn_.count(question.subject)) board_.askPinState(question.subject);
        break;
    default: break;
    }
}

void PinSurvey::askStates() {
    askedStates_ = true;
    // States that came in unasked are skipped: with 20 pins and 3 of them already in statesIn_, 17
    // questions go out.
    for (int pin = 0; pin < board_.getCapabilityPinCount(); ++pin)
        if (!statesIn_.count(pin)) board_.askPinState(pin);
}

bool PinSurvey::allStatesIn() const {
    // With no pins listed this is true at once, so run() does not wait for states.
    for (int pin = 0; pin < board_.getCapabilityPinCount(); ++pin)
        if (!statesIn_.count(pin)) return false;
    return true;
}

SurveyResult PinSurvey::run(ProbeClock::time_point deadline, bool withStates) {
    SurveyResult r;
    if (!haveCapabilities_) board_.askCapabilities();
    if (!haveMapping_) board_.askAnalogMapping();
    for (;;) {
        if (problem_ != ReplyProblem::None) break;
        const bool tablesIn = haveCapabilities_ && haveMapping_;
        // The states are asked once the pins are known.
        if (tablesIn && withStates && !askedStates_) askStates();
        if (tablesIn && (!withStates || allStatesIn())) break;
        // Tested after the completeness check, so replies that are all in count as a complete
        // survey even when the deadline has passed. A deadline already past on entry ends the loop
        // without a pump.
        if (ProbeClock::now() >= deadline) break;
        pumpOnce(board_);
        if (board_.isLinkLost()) {
            r.outcome = SurveyOutcome::LinkLost;
            return r;
        }
    }
    if (problem_ != ReplyProblem::None) {
        r.outcome = SurveyOutcome::BadReply;
        r.problem = problem_;
        r.message = why_;
        return r;
    }
    if (!haveCapabilities_) {
        r.outcome = SurveyOutcome::NoCapabilityReply;
        r.message = "no answer to the capability query (F0 6B F7)";
        return r;
    }
    if (!haveMapping_) {
        r.outcome = SurveyOutcome::NoMappingReply;
        r.message = "no answer to the analog mapping query (F0 69 F7)";
        return r;
    }
    for (int pin = 0; pin < board_.getCapabilityPinCount(); ++pin) {
        PinInfo p;
        p.pin = pin;
        p.modes = board_.getSupportedModes(pin);
        p.analogChannel = board_.getAnalogChannel(pin);
        if (statesIn_.count(pin)) {
            p.stateKnown = true;
            p.mode = board_.getReportedPinMode(pin);
            p.state = board_.getReportedPinState(pin);
        } else if (withStates) {
            // Without withStates a missing state is expected and not listed, though one that
            // arrived unasked is still filled in above. Either way the outcome stays Complete.
            r.missingStates.push_back(pin);
        }
        r.pins.push_back(std::move(p));
    }
    return r;
}
