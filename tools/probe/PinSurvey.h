#pragma once
// PinSurvey: asks the board what each of its pins can do, through the
// client's sysex path: the queries go out with writeSysEx(), the replies are
// taken from sysExReceivedEvent. The client's own parsing is untouched.
//
// A survey listens from its construction on, so a reply that arrives before
// the question (a board that reports unasked) counts too. run():
//   1. sends the capability query and the analog mapping query, and again
//      every second while a reply is missing;
//   2. decodes the capability reply as soon as it is there, then the mapping
//      reply; a reply that cannot be used ends the run with its problem;
//   3. with states: sends the pin state query for every pin the capability
//      reply listed (again every second for those still missing) and waits
//      for the replies;
//   4. ends when everything asked for arrived, at the deadline, or when the
//      line is lost. At the deadline a missing capability or mapping reply
//      is a problem; missing pin states are not: those pins are listed in
//      missingStates and keep stateKnown false.

#include <map>
#include <string>
#include <vector>

#include "PinReplies.h"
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
    struct State {
        int mode;
        long long state;
    };

    void onSysEx(const void*, const std::vector<unsigned char>& message);
    void askStates(const std::vector<PinInfo>& pins);
    bool allStatesIn(const std::vector<PinInfo>& pins) const;

    ofQuorbel& board_;
    // The newest reply of each kind, until decoded.
    std::vector<unsigned char> capabilityReply_, mappingReply_;
    bool haveCapabilities_ = false, haveMapping_ = false;
    std::map<int, State> states_;
};
