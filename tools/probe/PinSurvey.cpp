/*
 * Turns the board's sysex replies into one SurveyResult. The event handler only stores what
 * arrives: the raw capability and mapping replies with their flags, and decoded pin states by pin
 * number. The loop in run() pumps the board, decodes what was stored and asks again for what is
 * missing. Handler and loop share these members without a lock, so the events must be raised on
 * the thread that calls run().
 */
#include "PinSurvey.h"

#include "pinCapability.h"

PinSurvey::PinSurvey(ofQuorbel& board) : board_(board) {
    ofAddListener(board_.sysExReceivedEvent, this, &PinSurvey::onSysEx);
}

PinSurvey::~PinSurvey() { ofRemoveListener(board_.sysExReceivedEvent, this, &PinSurvey::onSysEx); }

void PinSurvey::onSysEx(const void*, const std::vector<unsigned char>& message) {
    switch (message.front()) {  // the client hands out no empty sysex
    case CAPABILITY_RESPONSE:
        capabilityReply_ = message;
        haveCapabilities_ = true;
        break;
    case ANALOG_MAPPING_RESPONSE:
        mappingReply_ = message;
        haveMapping_ = true;
        break;
    case PIN_STATE_RESPONSE: {
        int pin = 0, mode = 0;
        long long state = 0;
        // A reply that does not decode is dropped, so its pin still counts as missing and is asked
        // again; a repeated reply overwrites the earlier state.
        if (decodePinState(message, pin, mode, state)) states_[pin] = {mode, state};
        break;
    }
    default: break;
    }
}

void PinSurvey::askStates(const std::vector<PinInfo>& pins) {
    for (const PinInfo& p : pins)
        if (!states_.count(p.pin)) board_.writeSysEx(PIN_STATE_QUERY, {static_cast<unsigned char>(p.pin)});
}

bool PinSurvey::allStatesIn(const std::vector<PinInfo>& pins) const {
    for (const PinInfo& p : pins)
        if (!states_.count(p.pin)) return false;
    return true;
}

SurveyResult PinSurvey::run(ProbeClock::time_point deadline, bool withStates) {
    SurveyResult r;
    bool decodedCapabilities = false, decodedMapping = false;
    // Already due, so the first pass asks at once, but only for replies not yet stored.
    ProbeClock::time_point nextAsk = ProbeClock::now();
    for (;;) {
        if (!decodedCapabilities && haveCapabilities_) {
            r.problem = decodeCapabilities(capabilityReply_, r.pins, r.message);
            if (r.problem != ReplyProblem::None) break;
            decodedCapabilities = true;
        }
        // The mapping is checked against the pins listed, so one that arrives first waits in
        // mappingReply_ until the capabilities are decoded.
        if (decodedCapabilities && !decodedMapping && haveMapping_) {
            r.problem = decodeAnalogMapping(mappingReply_, r.pins, r.message);
            if (r.problem != ReplyProblem::None) break;
            decodedMapping = true;
            // The states are asked once the pins are known.
            if (withStates) {
                askStates(r.pins);
                // Keeps the check below from sending the same state queries twice in this pass.
                nextAsk = ProbeClock::now() + REASK_INTERVAL;
            }
        }
        if (decodedMapping && (!withStates || allStatesIn(r.pins))) break;
        // Tested after decoding, so replies from the last pump still count.
        if (ProbeClock::now() >= deadline) break;
        if (ProbeClock::now() >= nextAsk) {
            if (!haveCapabilities_) board_.writeSysEx(CAPABILITY_QUERY, {});
            if (!haveMapping_) board_.writeSysEx(ANALOG_MAPPING_QUERY, {});
            if (decodedMapping && withStates) askStates(r.pins);
            nextAsk = ProbeClock::now() + REASK_INTERVAL;
        }
        pumpOnce(board_);
        if (board_.isLinkLost()) {
            r.outcome = SurveyOutcome::LinkLost;
            return r;
        }
    }
    if (r.problem != ReplyProblem::None) {
        r.outcome = SurveyOutcome::BadReply;
        return r;
    }
    if (!decodedCapabilities) {
        r.outcome = SurveyOutcome::NoCapabilityReply;
        r.message = "no answer to the capability query (F0 6B F7)";
        return r;
    }
    if (!decodedMapping) {
        r.outcome = SurveyOutcome::NoMappingReply;
        r.message = "no answer to the analog mapping query (F0 69 F7)";
        return r;
    }
    // Runs without withStates too: states the board reported unasked are filled in, but none is
    // listed as missing.
    for (PinInfo& p : r.pins) {
        auto it = states_.find(p.pin);
        if (it == states_.end()) {
            if (withStates) r.missingStates.push_back(p.pin);
            continue;
        }
        p.stateKnown = true;
        p.mode = it->second.mode;
        p.state = it->second.state;
    }
    return r;
}
