#pragma once
// PinSurvey: asks the board what each of its pins can do. The board client
// decodes the replies into its pin tables (ofQuorbel.h); the survey asks,
// waits for the tables' events, and reads the tables. For a reply the client
// refuses, it takes the reason from the same decoder (pinReplies.h), fed the
// reply from sysExReceivedEvent, which comes before the client decodes it.
//
// A survey listens from its construction on, so a reply that arrives before
// the question (a board that reports unasked) counts too. Every question
// is one of the client's paced ones (ofQuorbel::askPinState() and beside
// it): never more in flight than the board's receive buffer holds, and one
// lost or garbled on the way is asked again by the client; one the client
// gives up on is asked anew until the deadline. run():
//   1. asks the capability query and the analog mapping query;
//   2. a reply that cannot be used ends the run with its problem (an analog
//      mapping that came first counts as refused when the capability reply
//      that follows lists another number of pins);
//   3. with states: once both tables are in, asks the pin state query for
//      every pin the capability reply listed and waits for the replies;
//   4. ends when everything asked for arrived, at the deadline, or when the
//      line is lost. At the deadline a missing capability or mapping reply
//      is a problem; missing pin states are not: those pins are listed in
//      missingStates and keep stateKnown false.

#include <set>
#include <string>
#include <vector>

#include <firmata-client/ofPinTable.h>
#include "ProbePacing.h"
#include <firmata-client/ofQuorbel.h>

enum class SurveyOutcome {
    Complete,
    NoCapabilityReply,  // nothing answered the capability query in time
    NoMappingReply,     // nothing answered the analog mapping query in time
    BadReply,           // a reply could not be used (see problem)
    LinkLost,
};

struct SurveyResult {
    SurveyOutcome outcome = SurveyOutcome::Complete;
    ReplyProblem problem = ReplyProblem::None;  // BadReply only
    std::string message;                        // what went wrong, if anything
    std::vector<PinInfo> pins;
    std::vector<int> missingStates;  // pins whose state did not arrive
};

class PinSurvey {
public:
    explicit PinSurvey(ofQuorbel& board);
    ~PinSurvey();
    PinSurvey(const PinSurvey&) = delete;
    PinSurvey& operator=(const PinSurvey&) = delete;

    SurveyResult run(ProbeClock::time_point deadline, bool withStates);

private:
    void onSysEx(const void*, const std::vector<unsigned char>& message);
    void onCapabilities(const void*, const int& pinCount);
    void onMapping(const void*, const int& channels);
    void onPinState(const void*, const int& pin);
    void onGivenUp(const void*, const ofQuestion& question);
    void refuse(ReplyProblem problem, const std::string& why);
    void askStates();
    bool allStatesIn() const;

    ofQuorbel& board_;
    bool haveCapabilities_ = false, haveMapping_ = false;
    // The first reply refused, and why.
    ReplyProblem problem_ = ReplyProblem::None;
    std::string why_;
    // The newest analog mapping reply, for the reason when the capability
    // reply after it makes the client forget it.
    std::vector<unsigned char> mappingReply_;
    std::set<int> statesIn_;  // pins whose state arrived
    bool askedStates_ = false;
};
