#pragma once
// PinDiscovery: how the panel learns the board's pins, step by step, one
// step a frame, never waiting.
//
// Once the link is open it waits for the board: when it has identified
// itself (firmware report) or the client's settle delay has passed,
// whichever comes first, it asks the capability and analog mapping queries.
// Replies that do not come within QUERY_PATIENCE_S are said (problem(), and
// once on the console), and the queries go out again once a second until
// both are in: then it is Done, and the client's pin tables describe the
// board (PanelRows.h builds the rows from them). askPinStates() then asks
// every pin with controls for its state (the serial port's pins are never
// named), as the client's paced questions (ofQuorbel::askPinState): never
// more question bytes in flight than the board's receive buffer holds, and
// one lost or answered garbled is asked again.
//
// restart() starts over, for a link opened again or a board that resumed
// after a silence: only replies that come after it count.

#include <string>
#include <vector>

#include "PanelConsole.h"
#include "PanelRows.h"
#include <firmata-client/ofEvent.h>
#include <firmata-client/ofQuorbel.h>

class PinDiscovery {
public:
    // Seconds between repeated queries.
    static constexpr double RETRY_S = 1.0;
    // Seconds the board has to answer the queries before the panel says so.
    static constexpr double QUERY_PATIENCE_S = 5.0;

    enum class State { Waiting, Querying, Done };

    PinDiscovery(ofQuorbel& board, PanelSay say);

    void restart();
    // What an update brought about.
    enum class Step {
        None,
        Unanswered,  // the patience ran out just now: problem() is new
        Answered,    // both replies are in, just now: Done
    };
    // Once a frame while the link is open, after the client's update().
    Step update(double now);
    State state() const { return state_; }
    // "the board does not answer the pin queries; asking again once a
    // second", once the patience ran out; empty before.
    const std::string& problem() const { return problem_; }

    // Asks the state of every row's pin that has controls.
    void askPinStates(const std::vector<PanelRow>& rows);

private:
    void ask(double now);

    ofQuorbel& board_;
    PanelSay say_;
    State state_ = State::Waiting;
    bool capabilitiesIn_ = false, mappingIn_ = false;
    double queriesSentAt_ = 0, lastAskAt_ = 0;
    std::string problem_;
    ofEventListener capabilities_, mapping_;
};
