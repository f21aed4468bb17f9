#pragma once
// PinDiscovery: how the panel learns the board's pins, step by step, one
// step a frame, never waiting: the capability and analog mapping queries of
// a BoardSurvey (session/BoardSurvey.h), asked through the client's paced
// questions, then every pin's state.
//
// Once the link is open it waits for the board: when it has identified
// itself (firmware report), answers at all (a complete message: a board
// that was streaming already, which is also asked its firmware once) or
// the client's settle delay has passed, whichever comes first, the survey
// asks the two queries. A question that
// is not answered is asked again about once a second (the panel gives the
// client ANSWER_TIMEOUT_S for an answer) until both replies are in, however
// long that takes; after QUERY_PATIENCE_S without them the panel says so
// (problem(), and once on the console). A reply the client cannot use ends
// that survey: it is said the same way, with the client's reason, and a new
// survey asks again RETRY_S later. When both are in it is Done, and the
// client's pin tables describe the board (PanelRows.h builds the rows from
// them). askPinStates() then asks every pin with controls for its state (the
// serial port's pins are never named), as paced questions too: never more
// question bytes in flight than the board's receive buffer holds, and one
// lost or answered garbled asked again.
//
// restart() starts over, for a link opened again or a board that resumed
// after a silence or restarted: only replies that come after it count.

#include <memory>
#include <string>
#include <vector>

#include "BoardSurvey.h"
#include "PanelConsole.h"
#include "PanelRows.h"
#include <firmata-client/ofQuorbel.h>

class PinDiscovery {
public:
    // Seconds before a new survey after a reply the client could not use.
    static constexpr double RETRY_S = 1.0;
    // Seconds the board has to answer the queries before the panel says so.
    static constexpr double QUERY_PATIENCE_S = 5.0;
    // Seconds the client waits for an answer before it asks again.
    static constexpr double ANSWER_TIMEOUT_S = 1.0;

    enum class State { Waiting, Querying, Done };

    // Sets the client's answer time-out (ANSWER_TIMEOUT_S).
    PinDiscovery(ofQuorbel& board, PanelSay say);

    void restart();
    // What an update brought about.
    enum class Step {
        None,
        Unanswered,  // the patience ran out just now, or a reply could not be used: problem() is new
        Answered,    // both replies are in, just now: Done
    };
    // Once a frame while the link is open, after the client's update().
    Step update(double now);
    State state() const { return state_; }
    // Why the pins are not known yet, once said: "the board does not answer
    // the pin queries; asking again once a second", or a reply that could
    // not be used; empty before.
    const std::string& problem() const { return problem_; }

    // Asks the state of every row's pin that has controls.
    void askPinStates(const std::vector<PanelRow>& rows);

private:
    void startSurvey(double now);
    Step say(const std::string& problem);

    ofQuorbel& board_;
    PanelSay say_;
    State state_ = State::Waiting;
    std::unique_ptr<BoardSurvey> survey_;  // made anew for each start
    double startedAt_ = 0;    // the first survey since restart()
    double retryAt_ = -1;     // a new survey after a refused reply; -1 none
    bool firmwareAsked_ = false;
    std::string problem_;
};
